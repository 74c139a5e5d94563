#include "apps/views/UninstallerSection.h"

#include "app/ContentView.h"
#include "app/views/RetroRule.h"
#include "app/views/RetroStyle.h"
#include "app/views/RetroText.h"
#include "apps/views/InstalledAppList.h"
#include "apps/views/UninstallConfirmation.h"
#include "apps/views/UninstallSearchRow.h"
#include "apps/views/UninstallerActionBar.h"

#include <QVBoxLayout>

UninstallerSection::UninstallerSection(ContentView& record, QWidget* parent)
    : SectionView(record, StateArea::apps | StateArea::startup, parent) {
    const AppsState& apps = record.apps();
    const auto line = [&](RetroText::TextSource text, double size = RetroStyle::windowFontSize) {
        auto* added = new RetroText(record, std::move(text), size, 0.9, this);
        items()->addWidget(added);
        return added;
    };
    line([] { return QStringLiteral("=== DESINSTALLATION / MODE TEXTE ==="); }, 19.6);
    line([&apps] {
        return QStringLiteral("INVENTAIRE..........: ") +
               (apps.isLoadingInstalledApps ? QStringLiteral("ANALYSE...") : QStringLiteral("PRÊT"));
    });
    line([&apps] { return QStringLiteral("STATUT..............: ") + apps.uninstallStatus; });
    line([&apps] { return QStringLiteral("APPLIS TROUVÉES.....: ") + QString::number(apps.installedApps.size()); });
    line([&apps] { return QStringLiteral("SÉLECTION...........: ") + QString::number(apps.selectedAppIDs.size()); });
    const StartupState& session = record.startup();
    RetroText* warning = line(
        [] {
            return QStringLiteral("[ATTENTION] SESSION ADMIN INACTIVE: la désinstallation peut échouer pour certaines "
                                  "applications.");
        },
        15.4);
    warning->setColourSource([] { return RetroStyle::alert(); });
    warning->setShownWhen([&session] { return !session.adminSessionEnabled; });

    items()->addWidget(new UninstallerActionBar(record, this));
    items()->addWidget(new RetroRule(record, 0.6, this));
    items()->addWidget(new UninstallSearchRow(record, this));
    items()->addWidget(new InstalledAppList(record, m_lists, InstalledAppList::Part::selected, this));
    line([] { return QStringLiteral("LISTE APPLICATIONS:"); });
    items()->addWidget(new InstalledAppList(record, m_lists, InstalledAppList::Part::unselected, this));

    UninstallConfirmation::attach(record, window());
}

void UninstallerSection::refresh() {
    m_lists = UninstallerLists::of(record().apps());
    SectionView::refresh();
}
