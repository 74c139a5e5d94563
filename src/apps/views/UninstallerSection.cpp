/*
 * Assembles the uninstaller's page from status lines, buttons, the search field and two
 * application lists. The status lines are functions over the record's state, while both lists work
 * from one shared search result held in m_lists. Each refresh recomputes that result first and
 * then runs the base class's refresh. Building the section also attaches the uninstall
 * confirmation to its window.
 */
#include "apps/views/UninstallerSection.h"

#include "app/ContentView.h"
#include "app/views/RetroRule.h"
#include "app/views/RetroStyle.h"
#include "app/views/RetroText.h"
#include "app/views/WidgetConditions.h"
#include "apps/views/InstalledAppList.h"
#include "apps/views/UninstallConfirmation.h"
#include "apps/views/UninstallSearchRow.h"
#include "apps/views/UninstallerActionBar.h"

#include <QVBoxLayout>

UninstallerSection::UninstallerSection(ContentView& record, QWidget* parent)
    : SectionView(record, StateArea::apps | StateArea::startup, parent) {
    const AppsState& apps = record.apps();
    addLine([] { return QStringLiteral("=== DESINSTALLATION / MODE TEXTE ==="); }, 19.6);
    addLine([&apps] {
        return QStringLiteral("INVENTAIRE..........: ") +
               (apps.isLoadingInstalledApps ? QStringLiteral("ANALYSE...") : QStringLiteral("PRÊT"));
    });
    addLine([&apps] { return QStringLiteral("STATUT..............: ") + apps.uninstallStatus; });
    addLine([&apps] { return QStringLiteral("APPLIS TROUVÉES.....: ") + QString::number(apps.installedApps.size()); });
    addLine([&apps] { return QStringLiteral("SÉLECTION...........: ") + QString::number(apps.selectedAppIDs.size()); });
    const StartupState& session = record.startup();
    RetroText* warning = addLine(
        [] {
            return QStringLiteral("[ATTENTION] SESSION ADMIN INACTIVE: la désinstallation peut échouer pour certaines "
                                  "applications.");
        },
        15.4);
    warning->setColourSource([] { return RetroStyle::alert(); });
    showWhen(warning, [&session] { return !session.adminSessionEnabled; });

    items()->addWidget(new UninstallerActionBar(record, this));
    items()->addWidget(new RetroRule(record, 0.6, this));
    items()->addWidget(new UninstallSearchRow(record, this));
    // Both lists are given the same m_lists, so the ticked and unticked parts come from a single
    // run of the search.
    items()->addWidget(new InstalledAppList(record, m_lists, InstalledAppList::Part::selected, this));
    addLine([] { return QStringLiteral("LISTE APPLICATIONS:"); });
    items()->addWidget(new InstalledAppList(record, m_lists, InstalledAppList::Part::unselected, this));

    // window() returns the top-level ancestor at this moment, so the parent must already be placed
    // in its final window for the dialog to open over it.
    UninstallConfirmation::attach(record, window());
}

void UninstallerSection::refresh() {
    // Must come before the base refresh, which would otherwise run with the lists of the previous
    // search or selection.
    m_lists = UninstallerLists::of(record().apps());
    SectionView::refresh();
}
