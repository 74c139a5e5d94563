// What the glyph rain shows while work runs: the running activities' states, then the newest log lines.
#include "app/ContentView.h"

// Each running activity adds its labelled lines in a fixed order, and the log comes last. With no
// active task even the log is held back, so the result is empty.
QStringList ContentView::liveActivityLines() const {
    if (activeBackgroundTaskCount() < 1)
        return {};
    QStringList lines;
    if (m_storage.isScanningStorage) {
        lines << QStringLiteral("DISK_SCAN: ") + m_storage.storageCurrentPath
              << QStringLiteral("DISK_STATE: ") + m_storage.storageStatus;
    }
    if (m_deepSearch.isScanningMalware) {
        lines << QStringLiteral("DEEP_SCAN: ") + m_deepSearch.malwareCurrentPath
              << QStringLiteral("DEEP_STATE: ") + m_deepSearch.malwareStatus;
    }
    if (m_updates.isCheckingUpdates)
        lines << QStringLiteral("UPDATE_SCAN: ") + m_updates.lastUpdateCheckSummary;
    if (m_cleaning.isScanningCleaning || m_cleaning.isCleaningNow) {
        lines << QStringLiteral("CLEANING_TARGET: ") + m_cleaning.cleaningCurrentPath
              << QStringLiteral("CLEANING_STATE: ") + m_cleaning.cleaningStatus;
    }
    if (m_apps.isLoadingInstalledApps || m_apps.isBatchResidualScanRunning)
        lines << QStringLiteral("APPS_STATE: ") + m_apps.uninstallStatus;
    if (m_startup.isLoadingStartupItems)
        lines << QStringLiteral("STARTUP_STATE: ") + m_startup.startupStatus;
    // The log is read from its front, and a shorter log gives what it has.
    lines << m_shell.systemLogs.mid(0, 10);
    // Labelled lines keep their prefix and so survive even with an empty value; only blank log
    // lines go, which can leave fewer than ten.
    lines.removeIf([](const QString& line) { return line.trimmed().isEmpty(); });
    return lines;
}
