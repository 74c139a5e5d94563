#include "app/ContentView.h"

// Each tile switches to its feature's section, then starts the feature's entry point. The entry points are called
// at once rather than posted: each sets its running flag before its first suspension, so a second press that
// arrives before the tile has redrawn already finds the job running and does nothing.

QList<CockpitQuickActionTile> ContentView::quickActionTiles() const {
    return {
        {QStringLiteral("SCAN PROFOND"), m_deepSearch.isScanningMalware, &ContentView::deepSearchQuickAction},
        {QStringLiteral("SCAN MAJ"), m_updates.isCheckingUpdates, &ContentView::updateScanQuickAction},
        {QStringLiteral("SCAN STOCKAGE"), m_storage.isScanningStorage, &ContentView::storageScanQuickAction},
        {QStringLiteral("DÉMARRAGE"), m_startup.isLoadingStartupItems, &ContentView::startupQuickAction},
        {QStringLiteral("APPLIS"), m_apps.isLoadingInstalledApps, &ContentView::appsQuickAction},
        {QStringLiteral("AUTORISATIONS"), false, &ContentView::permissionsQuickAction},
        {soundMuted() ? QStringLiteral("SON OFF") : QStringLiteral("SON ON"), false, &ContentView::toggleSoundMuted},
        {QStringLiteral("NETTOYAGE"), m_cleaning.isScanningCleaning || m_cleaning.isCleaningNow,
         &ContentView::cleaningQuickAction},
    };
}

void ContentView::deepSearchQuickAction() {
    if (m_deepSearch.isScanningMalware)
        return;
    selectSection(SidebarSection::malware);
    refreshMalwareData();
}

void ContentView::updateScanQuickAction() {
    if (m_updates.isCheckingUpdates)
        return;
    selectSection(SidebarSection::updates);
    performUpdateScan(false);
}

void ContentView::storageScanQuickAction() {
    if (m_storage.isScanningStorage)
        return;
    selectSection(SidebarSection::storage);
    refreshStorageData();
}

void ContentView::startupQuickAction() {
    if (m_startup.isLoadingStartupItems)
        return;
    selectSection(SidebarSection::startup);
    refreshStartupItems();
}

void ContentView::appsQuickAction() {
    if (m_apps.isLoadingInstalledApps)
        return;
    selectSection(SidebarSection::uninstaller);
    refreshInstalledApps();
}

void ContentView::permissionsQuickAction() {
    selectSection(SidebarSection::permissions);
    refreshPermissionChecks();
}

void ContentView::cleaningQuickAction() {
    // A cleaning run also counts: an inventory during a run would measure zones while they are emptied.
    if (m_cleaning.isScanningCleaning || m_cleaning.isCleaningNow)
        return;
    selectSection(SidebarSection::cleaning);
    refreshCleaningTargets();
}
