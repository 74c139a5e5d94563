/*
 * Checks how a search text and the ticks divide installed applications into selected, matching and
 * unselected lists, and how the view takes in a new search. The first test fills an AppsState by
 * hand and splits it directly; the second goes through a ContentView and waits for its change
 * signal.
 */
#include "AppTree.h"

#include "app/ContentView.h"
#include "apps/UninstallSearch.h"
#include "support/RecordTestAccess.h"
#include "support/TestPlatform.h"

#include <gtest/gtest.h>

namespace {

// Sets no id, so the ticks below rely on a new InstalledApp having an id of its own.
InstalledApp app(const char* name) {
    InstalledApp made;
    made.name = QString::fromUtf8(name);
    return made;
}

QStringList names(const QList<InstalledApp>& apps) {
    QStringList result;
    for (const InstalledApp& each : apps)
        result.append(each.name);
    return result;
}

TEST(UninstallSearch, SplitsTheMatchingApplicationsByTheirTick) {
    AppsState apps;
    apps.installedApps = {app("Final Cut"), app("Safari"), app("FileZilla"), app("Éditeur Pro"), app("Zoom")};
    // Ticks FileZilla and Zoom by position, so reordering the list above changes the expected
    // results.
    apps.selectedAppIDs = {apps.installedApps[2].id, apps.installedApps[4].id};
    struct Case {
        const char* search;
        QStringList selected, matching, unselected;
    };
    // Matching ignores case, accented letters included, and finds the text anywhere in the name: a
    // lone blank finds "Final Cut" and "Éditeur Pro". Results keep the order of installedApps.
    const Case cases[] = {
        {"",
         {"FileZilla", "Zoom"},
         {"Final Cut", "Safari", "FileZilla", "Éditeur Pro", "Zoom"},
         {"Final Cut", "Safari", "Éditeur Pro"}},
        {"FI", {"FileZilla"}, {"Final Cut", "FileZilla"}, {"Final Cut"}},
        {" ", {}, {"Final Cut", "Éditeur Pro"}, {"Final Cut", "Éditeur Pro"}},
        {"éDITEUR", {}, {"Éditeur Pro"}, {"Éditeur Pro"}},
        {"zoom ", {}, {}, {}}, // used as typed, trailing blank included
        // A ticked application hidden by the search is in no list, yet stays ticked.
        {"saf", {}, {"Safari"}, {"Safari"}},
    };
    for (const Case& c : cases) {
        apps.uninstallSearch = QString::fromUtf8(c.search);
        const UninstallerLists lists = UninstallerLists::of(apps);
        EXPECT_EQ(names(lists.selected), c.selected) << c.search;
        EXPECT_EQ(names(lists.matching), c.matching) << c.search;
        EXPECT_EQ(names(lists.unselected), c.unselected) << c.search;
    }
}

TEST(UninstallSearch, TypingStoresTheTextAndAnnouncesTheChange) {
    TestPlatform test;
    ContentView view(test.platform());
    StateAreas seen;
    QObject::connect(&view, &ContentView::changed, [&seen](StateAreas areas) { seen |= areas; });
    view.setUninstallSearch(QStringLiteral("Sa"));
    EXPECT_EQ(view.apps().uninstallSearch, QStringLiteral("Sa"));
    // The text is readable at once, but the signal may come later, so the test waits for it. Other
    // areas may be announced too.
    ASSERT_TRUE(waitUntil([&] { return bool(seen & StateArea::apps); }));
}

} // namespace
