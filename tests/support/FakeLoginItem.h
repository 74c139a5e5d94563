#pragma once

#include "platform/LoginItem.h"

// Holds the state in memory; can be told to refuse changes.
class FakeLoginItem final : public LoginItem {
public:
    bool isEnabled() const override { return enabled; }
    bool setEnabled(bool value) override;

    bool enabled = false;
    bool refuses = false;
    int changeRequests = 0;
};
