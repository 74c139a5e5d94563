/*
 * Checks the tray item for pending updates at three levels: decoding the JSON list and building
 * menu, title and tooltip from it, the controller that drives a tray host, and the Qt host that
 * fills a QMenu. Data takes one path: a JSON string is decoded into updates, menuEntries turns
 * these into entries, and a host shows them. The controller asks a factory for its host when it is
 * first made visible, so a test sets the factory before setVisible(true). Most controller tests
 * hand it a FakeTray there and read badge, tooltip and menu back without a desktop tray.
 */
#include "app/MenuBarStatusController.h"
#include "shell/QtTrayHost.h"
#include "support/FakeTray.h"
#include "support/TestPlatform.h"

#include <QAction>
#include <QCoreApplication>

#include <gtest/gtest.h>

namespace {

using Kind = TrayMenuEntry::Kind;

// Builds a JSON array of updates numbered from 1: pendingJSON(2) holds App 1 (1.1 to 2.1) and App
// 2 (1.2 to 2.2), and a count of 0 gives "[]". A single arg() call is enough for each object
// because QString::arg replaces every occurrence of the lowest-numbered marker.
QString pendingJSON(int count) {
    QStringList objects;
    for (int i = 0; i < count; ++i) {
        objects.append(QStringLiteral(R"({"name":"App %1","currentVersion":"1.%1","latestVersion":"2.%1",)"
                                      R"("platform":"Homebrew"})")
                           .arg(i + 1));
    }
    return QLatin1Char('[') + objects.join(QLatin1Char(',')) + QLatin1Char(']');
}

// Reduces the entries to their kinds, so that one comparison checks their order and their number
// together.
QList<Kind> kinds(const QList<TrayMenuEntry>& entries) {
    QList<Kind> result;
    for (const auto& entry : entries)
        result.append(entry.kind);
    return result;
}

TEST(MenuBarMenuModel, ListsAtMostTwelveUpdatesAndCountsTheRest) {
    struct Case {
        int count;
        qsizetype infoLines; // update lines plus the "… et N autre(s)" line
        const char* header;
        const char* moreLine; // nullptr: none
        const char* title;
    };
    // 12 is the last count listed in full and 13 the first that needs the extra line. With 40
    // updates the menu has 12 update lines plus one that counts the other 40 - 12 = 28.
    const Case cases[] = {
        {1, 1, "Mises à jour en attente (1)", nullptr, " 1"},
        {12, 12, "Mises à jour en attente (12)", nullptr, " 12"},
        {13, 13, "Mises à jour en attente (13)", "… et 1 autre(s)", " 13"},
        {40, 13, "Mises à jour en attente (40)", "… et 28 autre(s)", " 40"},
    };
    for (const auto& c : cases) {
        const auto updates = MenuBarPendingUpdates::decode(pendingJSON(c.count));
        ASSERT_EQ(updates.size(), c.count);
        const auto entries = MenuBarStatusController::menuEntries(updates);
        // Header, separator, info lines, separator, open, quit: a count of 13 gives 1 + 1 + 13 + 1
        // + 2 = 18 entries. The assert ends the test on a wrong size, before the fixed indexes
        // below are used.
        ASSERT_EQ(entries.size(), 1 + 1 + c.infoLines + 1 + 2) << c.count;
        EXPECT_EQ(entries[0].kind, Kind::header);
        EXPECT_EQ(entries[0].title, QString::fromUtf8(c.header));
        EXPECT_TRUE(entries[0].bold);
        EXPECT_EQ(entries[1].kind, Kind::separator);
        EXPECT_EQ(entries[2].title, QStringLiteral("App 1  1.1 → 2.1"));
        EXPECT_EQ(entries[2].toolTip, QStringLiteral("Homebrew"));
        EXPECT_FALSE(entries[2].enabled);
        // The info lines start at index 2, so the last one is at 1 + infoLines: index 2 for a
        // single update, index 14 for both 13 and 40 updates, where it is the line with the rest.
        const auto& last = entries[1 + c.infoLines];
        if (c.moreLine) {
            EXPECT_EQ(last.title, QString::fromUtf8(c.moreLine));
            EXPECT_EQ(entries[1 + 12].title, QStringLiteral("App 12  1.12 → 2.12"));
        } else {
            EXPECT_EQ(last.title, QStringLiteral("App %1  1.%1 → 2.%1").arg(c.count));
        }
        // Counted from the end, so these positions hold however many info lines there are.
        EXPECT_EQ(entries[entries.size() - 3].kind, Kind::separator);
        EXPECT_EQ(entries[entries.size() - 2].title, QStringLiteral("Ouvrir Tidewright"));
        EXPECT_EQ(entries.last().title, QStringLiteral("Quitter Tidewright"));
        EXPECT_EQ(MenuBarStatusController::buttonTitle(c.count), QString::fromUtf8(c.title));
        EXPECT_EQ(MenuBarStatusController::toolTip(c.count),
                  QStringLiteral("Tidewright — %1 mise(s) à jour disponible(s)").arg(c.count));
    }
}

TEST(MenuBarMenuModel, NoUpdatesShowsAPlainHeaderAndOneSeparator) {
    const auto entries = MenuBarStatusController::menuEntries({});
    // Without info lines a single separator divides header and commands, where a filled menu has
    // two. The outer parentheses keep the macro from splitting the braced list at its commas.
    EXPECT_EQ(kinds(entries), (QList<Kind>{Kind::header, Kind::separator, Kind::open, Kind::quit}));
    EXPECT_EQ(entries[0].title, QStringLiteral("Aucune mise à jour détectée"));
    EXPECT_FALSE(entries[0].bold);
    EXPECT_FALSE(entries[0].enabled);
    EXPECT_TRUE(entries[2].enabled);
    // A null QString compares equal to an empty one, so either passes here.
    EXPECT_EQ(MenuBarStatusController::buttonTitle(0), QString());
    EXPECT_EQ(MenuBarStatusController::toolTip(0), QStringLiteral("Tidewright — aucune mise à jour"));
}

TEST(MenuBarPendingUpdatesDecode, AnyFaultGivesTheEmptyList) {
    // The inputs fail at different depths: no JSON at all, an object instead of an array, a
    // missing field, a number or null where a string belongs, an array as element, a missing
    // closing bracket. In the two-element case the first object is complete and still has to be
    // dropped, so decode returns no partial list.
    const char* broken[] = {
        "",
        "not json",
        "{}",
        R"({"name":"a","currentVersion":"1","latestVersion":"2","platform":"p"})",
        R"([{"name":"a","currentVersion":"1","latestVersion":"2"}])",
        R"([{"name":"a","currentVersion":"1","latestVersion":"2","platform":"p"},)"
        R"({"name":"b","currentVersion":"1","latestVersion":"2"}])",
        R"([{"name":"a","currentVersion":1,"latestVersion":"2","platform":"p"}])",
        R"([{"name":null,"currentVersion":"1","latestVersion":"2","platform":"p"}])",
        R"([["a","1","2","p"]])",
        R"([{"name":"a","currentVersion":"1","latestVersion":"2","platform":"p"})",
    };
    for (const char* json : broken)
        EXPECT_TRUE(MenuBarPendingUpdates::decode(QString::fromUtf8(json)).isEmpty()) << json;

    // Neither the order of the keys nor an unknown one such as "extra" is a fault. Markup in a
    // name comes out of decode unchanged; escaping happens later, when the menu is filled.
    const auto decoded = MenuBarPendingUpdates::decode(
        QStringLiteral(R"([{"platform":"Mac App Store","latestVersion":"2","name":"R&D <b>x</b>",)"
                       R"("currentVersion":"1","extra":3}])"));
    ASSERT_EQ(decoded.size(), 1);
    EXPECT_EQ(decoded[0], (MenuBarPendingUpdate{QStringLiteral("R&D <b>x</b>"), QStringLiteral("1"),
                                                QStringLiteral("2"), QStringLiteral("Mac App Store")}));
}

// Gives a controller a factory that counts its calls, keeps the actions it is handed and returns a
// FakeTray. `tray` is null until the factory has run and does not own the host, so it is valid
// just as long as the host lives. The factory captures `this`, so a fixture must stay where it was
// constructed.
struct ControllerFixture {
    MenuBarStatusController controller;
    FakeTray* tray = nullptr;
    int created = 0;
    TrayActions actions;

    ControllerFixture() {
        controller.setTrayHostFactory([this](TrayActions given) {
            ++created;
            actions = std::move(given);
            auto host = std::make_unique<FakeTray>();
            // The raw pointer has to be taken here, since ownership leaves with the return.
            tray = host.get();
            return host;
        });
    }
};

TEST(MenuBarStatusController, KeepsTheListWhileHiddenAndBuildsTheItemOnce) {
    ControllerFixture f;
    f.controller.updatePendingUpdates(pendingJSON(3));
    EXPECT_EQ(f.created, 0); // switched off from launch: no item, but the list is kept
    EXPECT_EQ(f.controller.pendingUpdates().size(), 3);

    // The first show creates the item and must fill it at once from the list that came in while it
    // was off.
    f.controller.setVisible(true);
    ASSERT_EQ(f.created, 1);
    EXPECT_TRUE(f.tray->visible);
    EXPECT_EQ(f.tray->badge, 3);
    EXPECT_EQ(f.tray->toolTip, QStringLiteral("Tidewright — 3 mise(s) à jour disponible(s)"));
    EXPECT_EQ(f.tray->menu[0].title, QStringLiteral("Mises à jour en attente (3)"));

    // Hiding keeps the host alive, which is why f.tray can still be read and updated below.
    f.controller.setVisible(false);
    EXPECT_FALSE(f.tray->visible);
    f.controller.updatePendingUpdates(QStringLiteral("[]")); // rebuilt while hidden
    EXPECT_EQ(f.tray->badge, 0);
    f.controller.setVisible(true);
    EXPECT_EQ(f.created, 1); // shown again, not recreated
    EXPECT_TRUE(f.tray->visible);
    EXPECT_EQ(f.tray->menu[0].title, QStringLiteral("Aucune mise à jour détectée"));
}

TEST(MenuBarStatusController, SameListTwiceRebuildsNothingAndBrokenJSONShowsNoUpdates) {
    ControllerFixture f;
    f.controller.setVisible(true);
    f.controller.updatePendingUpdates(pendingJSON(2));
    // A baseline: the number of builds needed to get this far does not matter, only that an equal
    // list adds none.
    const int builds = f.tray->menuBuilds;
    f.controller.updatePendingUpdates(pendingJSON(2));
    EXPECT_EQ(f.tray->menuBuilds, builds);

    // The object lacks three fields, so the decoded list is empty. It replaces the two earlier
    // updates instead of leaving them on show.
    f.controller.updatePendingUpdates(QStringLiteral("[{\"name\":\"x\"}]"));
    EXPECT_TRUE(f.controller.pendingUpdates().isEmpty());
    EXPECT_EQ(f.tray->badge, 0);
    EXPECT_EQ(f.tray->toolTip, QStringLiteral("Tidewright — aucune mise à jour"));
}

TEST(MenuBarStatusController, WithoutATrayThereIsNoItemAndNothingBreaks) {
    MenuBarStatusController controller;
    // A null host stands for a desktop without a tray. The list must survive that, as the last
    // check shows.
    controller.setTrayHostFactory([](TrayActions) { return std::unique_ptr<TrayHost>(); });
    controller.setVisible(true);
    controller.updatePendingUpdates(pendingJSON(2));
    controller.setVisible(false);
    EXPECT_FALSE(controller.hasItem());
    EXPECT_EQ(controller.pendingUpdates().size(), 2);
}

TEST(MenuBarStatusController, ATrayThatComesUpLaterGetsTheItem) {
    ControllerFixture f;
    bool trayUp = false;
    int asked = 0;
    int shownChanges = 0;
    // Replaces the fixture's factory, so `created` and `actions` stay untouched in this test and
    // `tray` is set by hand. The return type is spelled out because the two returns, nullptr and a
    // FakeTray pointer, would not deduce to one type.
    f.controller.setTrayHostFactory([&](TrayActions) -> std::unique_ptr<TrayHost> {
        ++asked;
        if (!trayUp)
            return nullptr;
        auto host = std::make_unique<FakeTray>();
        f.tray = host.get();
        return host;
    });
    f.controller.setRetryInterval(std::chrono::milliseconds(5));
    f.controller.setShownChanged([&] { ++shownChanges; });
    f.controller.updatePendingUpdates(pendingJSON(2));
    f.controller.setVisible(true);
    EXPECT_FALSE(f.controller.hasItem());
    // setVisible(true) asks once by itself, so a count of 3 means at least two retries.
    ASSERT_TRUE(waitUntil([&] { return asked >= 3; })); // asked again while no tray exists
    // A failed attempt is no change: the callback runs once the item really appears, and again
    // when it is hidden.
    EXPECT_EQ(shownChanges, 0);

    trayUp = true;
    ASSERT_TRUE(waitUntil([&] { return f.controller.hasItem(); }));
    EXPECT_TRUE(f.controller.isVisible());
    EXPECT_EQ(f.tray->badge, 2);
    EXPECT_EQ(f.tray->menu[0].title, QStringLiteral("Mises à jour en attente (2)"));
    EXPECT_EQ(shownChanges, 1);
    const int askedOnce = asked;
    // Gives a leftover retry the chance to run and be counted.
    QCoreApplication::processEvents();
    f.controller.setVisible(false);
    EXPECT_EQ(shownChanges, 2);
    EXPECT_EQ(asked, askedOnce); // the item is kept: never asked for again

    // Switched off before any tray exists: nobody asks.
    ControllerFixture off;
    int offAsked = 0;
    off.controller.setTrayHostFactory([&](TrayActions) -> std::unique_ptr<TrayHost> {
        ++offAsked;
        return nullptr;
    });
    off.controller.setRetryInterval(std::chrono::milliseconds(1));
    off.controller.setVisible(true);
    off.controller.setVisible(false);
    // Taken after the item is switched off, so the ask made by setVisible(true) is already in the
    // baseline.
    const int before = offAsked;
    // The predicate is never true, so the wait runs to its limit; its result says nothing and is
    // not checked.
    waitUntil([] { return false; }, 30); // time for a retry that should not come
    EXPECT_EQ(offAsked, before);
}

TEST(MenuBarStatusController, OpenAndQuitReachTheRegisteredActions) {
    ControllerFixture f;
    int opened = 0;
    int quit = 0;
    f.controller.setActions({[&] { ++opened; }, [&] { ++quit; }});
    f.controller.setVisible(true);
    // These are the actions the controller gave the factory. Calling them as a tray would shows
    // that they lead on to the ones registered with setActions.
    f.actions.open();
    f.actions.quit();
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(quit, 1);
}

TEST(QtTrayMenu, ToolTextShowsAsTypedAndTheActionsFire) {
    const auto updates = MenuBarPendingUpdates::decode(
        QStringLiteral(R"([{"name":"R&D Tool","currentVersion":"1","latestVersion":"2","platform":"<b>Brew</b>"}])"));
    int opened = 0;
    int quit = 0;
    QMenu menu;
    QtTrayHost::fillMenu(menu, MenuBarStatusController::menuEntries(updates),
                         TrayActions{[&] { ++opened; }, [&] { ++quit; }});
    const QList<QAction*> actions = menu.actions();
    // One update gives header, separator, update, separator, open, quit, so the update is at index
    // 2 and the commands are at 4 and 5.
    ASSERT_EQ(actions.size(), 6);
    EXPECT_EQ(actions[2]->text(), QStringLiteral("R&&D Tool  1 → 2")); // `&` is no mnemonic
    EXPECT_FALSE(actions[2]->isEnabled());
    EXPECT_TRUE(actions[2]->font().bold());
    // Qt renders a tooltip that looks like rich text as markup, so an unescaped platform name
    // would lose its tags and turn bold.
    EXPECT_FALSE(actions[2]->toolTip().contains(QStringLiteral("<b>"))); // markup escaped, shown as typed
    EXPECT_TRUE(actions[2]->toolTip().contains(QStringLiteral("&lt;b&gt;Brew")));
    EXPECT_EQ(actions[4]->shortcut(), QKeySequence(QStringLiteral("Ctrl+O")));
    EXPECT_EQ(actions[5]->shortcut(), QKeySequence(QStringLiteral("Ctrl+Q")));
    actions[4]->trigger();
    actions[5]->trigger();
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(quit, 1);
    EXPECT_FALSE(QtTrayHost::badgeIcon(40).isNull());
}

TEST(QtTrayMenu, ALeftClickShowsThePendingList) {
    QtTrayHost host(TrayActions{});
    host.setMenu(MenuBarStatusController::menuEntries(MenuBarPendingUpdates::decode(pendingJSON(2))));
    host.handleActivation(QSystemTrayIcon::Context); // the desktop opens the context menu itself
    EXPECT_FALSE(host.menu().isVisible());
    host.handleActivation(QSystemTrayIcon::Trigger);
    EXPECT_TRUE(host.menu().isVisible());
    EXPECT_EQ(host.menu().actions().at(2)->text(), QStringLiteral("App 1  1.1 → 2.1"));
}

} // namespace
