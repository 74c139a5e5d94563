/*
 * Creates one action per sidebar section, in the order of SidebarSections::all, then one for the
 * update scan, and adds them to the host. The host owns the actions, but their handlers hold a
 * plain reference to the record, so the record must live as long as an action can fire.
 */
#include "shell/KeyboardShortcutButtons.h"

#include "app/ContentView.h"

#include <QAction>
#include <QWidget>

namespace KeyboardShortcutButtons {

QList<QAction*> install(QWidget* host, ContentView& record) {
    static const char* const titles[] = {"Cockpit",   "Mises à jour",  "Désinstallation",
                                         "Démarrage", "Stockage",      "Recherche profonde",
                                         "Nettoyage", "Autorisations", "Options"};
    // Titles and sections are paired by index: a different length stops the build, a different
    // order does not.
    static_assert(std::size(titles) == SidebarSections::all.size());
    QList<QAction*> actions;
    for (std::size_t i = 0; i < SidebarSections::all.size(); ++i) {
        auto* action = new QAction(QString::fromUtf8(titles[i]), host);
        // Index 0 gives Key_1 and index 8 gives Key_9; a tenth section would run past the digits.
        action->setShortcut(QKeySequence(Qt::Key(Qt::Key_1 + int(i))));
        const SidebarSection section = SidebarSections::all[i];
        QObject::connect(action, &QAction::triggered, host, [&record, section] { record.selectSection(section); });
        actions.append(action);
    }
    auto* scan = new QAction(QStringLiteral("Scanner les mises à jour"), host);
    scan->setShortcut(QKeySequence(Qt::Key_U));
    // No test of a running scan here: the scan itself returns at once while one runs.
    QObject::connect(scan, &QAction::triggered, host, [&record] { record.performUpdateScan(false); });
    actions.append(scan);
    host->addActions(actions);
    return actions;
}

} // namespace KeyboardShortcutButtons
