// The uninstaller's name search: the typed text and the lists it lets through.
#include "apps/UninstallSearch.h"

#include "app/ContentView.h"

UninstallerLists UninstallerLists::of(const AppsState& apps) {
    UninstallerLists lists;
    // The text is used as typed, blanks included; an empty text lets everything through.
    const QString& search = apps.uninstallSearch;
    for (const InstalledApp& app : apps.installedApps) {
        if (!search.isEmpty() && !app.name.contains(search, Qt::CaseInsensitive))
            continue;
        lists.matching.append(app);
        (apps.selectedAppIDs.contains(app.id) ? lists.selected : lists.unselected).append(app);
    }
    return lists;
}

void ContentView::setUninstallSearch(const QString& text) {
    if (m_apps.uninstallSearch == text)
        return;
    m_apps.uninstallSearch = text;
    markChanged(StateArea::apps);
}
