#pragma once

// Whether the program starts with the user's session.
class LoginItem {
public:
    virtual ~LoginItem() = default;
    virtual bool isEnabled() const = 0;
    // True when the requested state now holds.
    virtual bool setEnabled(bool enabled) = 0;
};
