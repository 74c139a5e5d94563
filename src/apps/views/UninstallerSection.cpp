#include "app/views/SectionViews.h"

#include "app/ContentView.h"
#include "app/views/RetroRule.h"
#include "app/views/RetroStyle.h"
#include "app/views/RetroText.h"
#include "app/views/SectionFrame.h"
#include "apps/views/InstalledAppList.h"
#include "apps/views/UninstallConfirmation.h"
#include "apps/views/UninstallSearchRow.h"
#include "apps/views/UninstallerActionBar.h"

#include <QVBoxLayout>

void buildUninstallerSection(ContentView& record, SectionFrame& frame) {
    QVBoxLayout* items = frame.items();
    const AppsState& apps = record.apps();
    const auto line = [&](RetroText::TextSource text, double size = RetroStyle::windowFontSize) {
        auto* added = new RetroText(record, std::move(text), size, 0.9, &frame);
        items->addWidget(added);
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

    items->addWidget(new UninstallerActionBar(record, &frame));
    items->addWidget(new RetroRule(record, 0.6, &frame));
    items->addWidget(new UninstallSearchRow(record, &frame));
    items->addWidget(new InstalledAppList(record, InstalledAppList::Part::selected, &frame));
    line([] { return QStringLiteral("LISTE APPLICATIONS:"); });
    items->addWidget(new InstalledAppList(record, InstalledAppList::Part::unselected, &frame));

    UninstallConfirmation::attach(record, frame.window());
    refreshOnAreasChanged(record, &frame, StateArea::apps | StateArea::startup | StateArea::settings);
}
