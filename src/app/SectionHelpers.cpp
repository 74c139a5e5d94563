// Section switching and the small display helpers every area shares.
#include "app/ContentView.h"

#include "platform/BundleInfo.h"

#include <QTimeZone>

#include <cmath>

void ContentView::selectSection(SidebarSection section) {
    const SidebarSection previous = m_shell.selectedSection;
    m_shell.selectedSection = section;
    if (previous == section)
        return;
    play(RetroSound::navigate);
    markChanged(StateArea::shell);
    if (section == SidebarSection::storage)
        resetStorageClusterProgress();
}

std::pair<QString, QString> ContentView::sidebarRowTexts(SidebarSection section) const {
    const QString marker = section == m_shell.selectedSection ? QStringLiteral(">") : QStringLiteral(" ");
    return {marker, SidebarSections::title(section).toUpper()};
}

QString ContentView::asciiBar(qint64 width, double progress) {
    width = std::max<qint64>(width, 0);
    const double p = std::isnan(progress) ? 1.0 : std::clamp(progress, 0.0, 1.0);
    const auto filled = static_cast<qint64>(std::round(p * double(width))); // halves away from zero
    return QString(filled, QLatin1Char('#')) + QString(width - filled, QLatin1Char('-'));
}

QString ContentView::spinnerGlyph(const QDateTime& date) {
    static const QDateTime reference(QDate(2001, 1, 1), QTime(0, 0), QTimeZone::utc());
    static const QString glyphs[] = {QStringLiteral("|"), QStringLiteral("/"), QStringLiteral("-"),
                                     QStringLiteral("\\")};
    const qint64 tenths = reference.msecsTo(date) / 100; // truncated toward zero
    return glyphs[std::abs(tenths % 4)];
}

int ContentView::activeBackgroundTaskCount() const {
    return int(m_updates.isCheckingUpdates) + int(m_apps.isLoadingInstalledApps) +
           int(m_startup.isLoadingStartupItems) + int(m_storage.isScanningStorage) +
           int(m_deepSearch.isScanningMalware) + int(m_cleaning.isScanningCleaning || m_cleaning.isCleaningNow) +
           int(!m_apps.loadingFilesForAppIDs.isEmpty()) + int(m_apps.isBatchResidualScanRunning);
}

QString ContentView::appVersionText() {
    const BundleInfo info = BundleInfo::main();
    const QString shortVersion = info.shortVersion.value_or(QStringLiteral("?"));
    const QString build = info.buildNumber.value_or(QStringLiteral("?"));
    return shortVersion + QStringLiteral(" (") + build + QLatin1Char(')');
}
