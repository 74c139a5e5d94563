#pragma once

#include <QString>

// Whether the program starts with the user's session.
class LoginItem {
public:
    virtual ~LoginItem() = default;
    virtual bool isEnabled() const = 0;
    // True when the requested state now holds.
    virtual bool setEnabled(bool enabled) = 0;
    // The system's description of why the last change failed; empty after a change that worked.
    virtual QString lastError() const { return {}; }
};
