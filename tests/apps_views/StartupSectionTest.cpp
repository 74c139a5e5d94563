/*
 * Drives the startup page from both ends. Tests write the startup state by hand and mark the area
 * changed, then read the lines, rows and buttons that the page shows. Clicks are checked the other
 * way, by reading the record's status text or loading flag right after them. A refresh ends later,
 * so it is waited for and then flushed before the page is read again.
 */
#include "support/SectionFixture.h"

#include "app/views/RowStack.h"
#include "apps/views/StartupItemRow.h"

#include <QApplication>
#include <QDialog>

#include <gtest/gtest.h>

namespace {

// Builds an item with a fixed source and a label made from the lower-cased name, so "Syncer" gets
// "org.example.syncer". Without an executable argument the path stays unset, and the page has to
// find an application name some other way.
StartupItem startupItem(const char* name, const char* path, bool enabled, std::optional<QString> executable = {}) {
    StartupItem item;
    item.name = QString::fromUtf8(name);
    item.path = QString::fromUtf8(path);
    item.source = QStringLiteral("LaunchAgent (Utilisateur)");
    item.label = QStringLiteral("org.example.") + item.name.toLower();
    item.executablePath = std::move(executable);
    item.enabled = enabled;
    return item;
}

class StartupSection : public ::testing::Test {
protected:
    // Looks the rows up afresh on each call, in the order of the items, so index 1 is the block of
    // startupItems[1].
    QList<StartupItemRow*> rows() { return section.shownRows<StartupItemRow>(); }

    // Two of the three items are enabled, and Syncer alone has an executable. The name with angle
    // brackets checks that it is shown literally.
    void seedItems() {
        StartupState& startup = section.startup();
        startup.startupItems = {
            startupItem("Syncer", "/home/u/Library/LaunchAgents/org.example.syncer.plist", true,
                        QStringLiteral("/Applications/Foo.app/Contents/MacOS/syncer")),
            startupItem("Backup <nightly> & co", "/Library/LaunchDaemons/org.example.backup.plist", false),
            startupItem("Helper", "/Library/LaunchAgents/org.example.helper.plist", true),
        };
        startup.startupItemsEnabled = 17; // a stale count: the page counts the list itself
        startup.startupStatus = QStringLiteral("3 élément(s) détecté(s), 2 actif(s)");
        section.changed(StateArea::startup);
    }

    SectionFixture section{SidebarSection::startup};
};

TEST_F(StartupSection, ShowsCountsThenOneBlockPerItem) {
    seedItems();
    // The whole page is compared, so a missing, extra or misplaced line fails the test. Syncer's
    // application name, Foo, comes from the Foo.app bundle in its executable path, while the two
    // items without an executable are compared with what startupAppName answers for them.
    const QStringList expected = {
        "=== DEMARRAGE / MODE TEXTE ===",
        "INVENTAIRE..........: PRÊT",
        "STATUT..............: 3 élément(s) détecté(s), 2 actif(s)",
        "ELEMENTS TROUVES....: 3",
        "ACTIFS..............: 2",
        "ELEMENTS DE DEMARRAGE:",
        "[ACTIF]",
        "SYNCER",
        "  APP...: Foo",
        "  SOURCE.: LaunchAgent (Utilisateur)",
        "  CHEMIN.: /home/u/Library/LaunchAgents/org.example.syncer.plist",
        "[INACTIF]",
        "BACKUP <NIGHTLY> & CO",
        "  APP...: " + ContentView::startupAppName(section.startup().startupItems[1]),
        "  SOURCE.: LaunchAgent (Utilisateur)",
        "  CHEMIN.: /Library/LaunchDaemons/org.example.backup.plist",
        "[ACTIF]",
        "HELPER",
        "  APP...: " + ContentView::startupAppName(section.startup().startupItems[2]),
        "  SOURCE.: LaunchAgent (Utilisateur)",
        "  CHEMIN.: /Library/LaunchAgents/org.example.helper.plist",
    };
    EXPECT_EQ(section.shownLines(), expected);
    const QList<StartupItemRow*> shown = rows();
    ASSERT_EQ(shown.size(), 3);
    // The label names what a click will do, not the present state: the enabled Syncer offers to
    // deactivate and the disabled Backup offers to activate.
    EXPECT_EQ(shown[0]->toggleButton()->label(), QStringLiteral("DÉSACTIVER"));
    EXPECT_EQ(shown[1]->toggleButton()->label(), QStringLiteral("ACTIVER"));
    for (StartupItemRow* row : shown) {
        EXPECT_EQ(row->removeButton()->label(), QStringLiteral("SUPPRIMER"));
        EXPECT_TRUE(row->removeButton()->isDestructive());
    }
    EXPECT_TRUE(section.button(QStringLiteral("Rafraîchir"))->isEnabled());
}

TEST_F(StartupSection, BeforeTheFirstScanThePlaceholdersShowWhileItRuns) {
    // The items are left as a new record has them: two placeholders, both active, which is where
    // the counts of 2 below come from.
    section.startup().isLoadingStartupItems = true;
    section.changed(StateArea::startup);
    const QStringList shown = section.shownLines();
    EXPECT_TRUE(shown.contains(QStringLiteral("INVENTAIRE..........: ANALYSE...")));
    EXPECT_TRUE(shown.contains(QStringLiteral("ELEMENTS TROUVES....: 2")));
    EXPECT_TRUE(shown.contains(QStringLiteral("ACTIFS..............: 2")));
    EXPECT_EQ(shown.count(QStringLiteral("[ACTIF]")), 2);
    // A second refresh cannot be started while one is running.
    EXPECT_FALSE(section.button(QStringLiteral("Rafraîchir"))->isEnabled());
}

TEST_F(StartupSection, AnEmptyListSaysWhetherTheScanRuns) {
    // The list has to be cleared by hand, since a new record starts with placeholder items and
    // would not show the empty-list line.
    section.startup().startupItems.clear();
    section.startup().isLoadingStartupItems = true;
    section.changed(StateArea::startup);
    EXPECT_TRUE(section.shownLines().contains(QStringLiteral("- ANALYSE EN COURS...")));
    EXPECT_TRUE(rows().isEmpty());

    section.startup().isLoadingStartupItems = false;
    section.changed(StateArea::startup);
    EXPECT_TRUE(section.shownLines().contains(QStringLiteral("- AUCUN ELEMENT DETECTE")));
    EXPECT_FALSE(section.shownLines().contains(QStringLiteral("- ANALYSE EN COURS...")));

    // Filling the list again must take the empty-list line away, not just add blocks beside it.
    seedItems();
    EXPECT_FALSE(section.shownLines().contains(QStringLiteral("- AUCUN ELEMENT DETECTE")));
}

TEST_F(StartupSection, TheButtonsStartTheEditsAtOnceWithoutAsking) {
    seedItems();
    const QList<StartupItemRow*> shown = rows();

    shown[1]->toggleButton()->click();
    // The status is read with no flush in between, which shows that the click itself starts the
    // edit and names the item in the message.
    EXPECT_EQ(section.record->startup().startupStatus, QStringLiteral("Activation de Backup <nightly> & co..."));
    shown[0]->toggleButton()->click();
    EXPECT_EQ(section.record->startup().startupStatus, QStringLiteral("Désactivation de Syncer..."));

    shown[2]->removeButton()->click();
    EXPECT_EQ(section.record->startup().startupStatus, QStringLiteral("Suppression de Helper..."));
    // qobject_cast gives null for a widget that is not a dialog, so the check fails only if one of
    // the top-level windows is a QDialog.
    for (QWidget* window : QApplication::topLevelWidgets())
        EXPECT_EQ(qobject_cast<QDialog*>(window), nullptr); // nothing asks first

    // An item toggled in the record shows its new state in the same block.
    section.startup().startupItems[1].enabled = true;
    section.changed(StateArea::startup);
    // The row is updated in place and not rebuilt, which is also what lets the pointer taken
    // before the clicks be used on the next line.
    EXPECT_EQ(rows()[1], shown[1]);
    EXPECT_EQ(shown[1]->toggleButton()->label(), QStringLiteral("DÉSACTIVER"));
    // With Backup switched on all three items are enabled, and the count follows the list although
    // startupItemsEnabled still says 17.
    EXPECT_TRUE(section.shownLines().contains(QStringLiteral("ACTIFS..............: 3")));

    section.button(QStringLiteral("Rafraîchir"))->click();
    // The refresh runs a real scan that replaces the seeded items, so the loading flag has to fall
    // before the result can be read.
    EXPECT_TRUE(section.record->startup().isLoadingStartupItems);
    ASSERT_TRUE(waitUntil([&] { return !section.record->startup().isLoadingStartupItems; }));
    section.flush();
    EXPECT_TRUE(section.shownLines().contains(QStringLiteral("- AUCUN ELEMENT DETECTE"))); // an empty machine
}

TEST_F(StartupSection, ALongPathKeepsItsBeginningAndEnd) {
    const QString path =
        QStringLiteral("/Library/LaunchAgents/") + QString(300, QLatin1Char('x')) + QStringLiteral(".end.plist");
    // The temporary UTF-8 bytes live until the end of this statement, which is long enough because
    // startupItem copies them into a QString.
    section.startup().startupItems = {startupItem("Long", path.toUtf8().constData(), true)};
    section.changed(StateArea::startup);
    RetroText* line = section.lineStartingWith(QStringLiteral("  CHEMIN.: "));
    ASSERT_NE(line, nullptr);
    // text() keeps the full path of 332 characters behind its prefix, while drawnText() is what
    // fits in the line. Only the drawn form is shortened.
    EXPECT_EQ(line->text(), QStringLiteral("  CHEMIN.: ") + path);
    EXPECT_LT(line->width(), line->sizeHint().width()); // it does not widen the page
    const QString drawn = line->drawnText();
    EXPECT_LT(drawn.size(), line->text().size());
    // The cut falls in the middle, so both the folder and the file's ending stay readable.
    EXPECT_TRUE(drawn.startsWith(QStringLiteral("  CHEMIN.: /Library")));
    EXPECT_TRUE(drawn.endsWith(QStringLiteral(".end.plist")));
}

} // namespace
