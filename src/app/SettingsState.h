#pragma once

#include <QString>

// The options section's own state. The settings themselves live in the defaults store (see Settings.h).
struct SettingsState {
    QString settingsStatus;
    QString floppyDumpExportText;
    QString floppyDumpImportText;
    bool showingDonationPanel = false;
};
