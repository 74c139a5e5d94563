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
    // What a refused change reports.
    QString error = QStringLiteral("Opération refusée");
    QString lastError() const override { return refuses ? error : QString(); }
};
