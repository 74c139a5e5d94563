#pragma once

#include "platform/Localized.h"

#include <QString>

// The options section's own state. The settings themselves live in the defaults store (see Settings.h).
struct SettingsState {
    QString settingsStatus = Localized::text(QStringLiteral("status.ready"));
    QString floppyDumpExportText;
    QString floppyDumpImportText;
    bool showingDonationPanel = false;
};
