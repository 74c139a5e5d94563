/*
 * Drives the cockpit section and its parts by writing state into a ContentView through
 * RecordTestAccess, then reads back what the widgets show. A write becomes visible in two steps:
 * markChanged names the touched state areas, and flush delivers the change to the widgets, so an
 * expectation placed before the flush sees the old display. Tiles are also pressed for real, and
 * the record's log, selected section and played sounds tell what the press did. The line layout
 * and the memory graph are checked with plain numbers, without a record. The last tests put the
 * cockpit in a window or a scroll area to watch its size and layout.
 */
#include "app/ContentView.h"
#include "shell/MainPanel.h"
#include "shell/MainWindow.h"
#include "shell/SectionFrame.h"
#include "support/ChangeFlush.h"
#include "support/RecordTestAccess.h"
#include "support/RetroFont.h"
#include "support/Screenshot.h"
#include "support/SectionFixture.h"
#include "support/TestPlatform.h"
#include "telemetry/views/CockpitColours.h"
#include "telemetry/views/CockpitLines.h"
#include "telemetry/views/CockpitPanel.h"
#include "telemetry/views/CockpitSection.h"
#include "telemetry/views/MemoryUsageGraph.h"
#include "telemetry/views/QuickActionsGrid.h"
#include "telemetry/views/TelemetryPanelContent.h"
#include "updates/AppUpdateController.h"

#include <QFontDatabase>
#include <QScrollArea>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace {

void flush(ContentView& record) {
    deliverChanges(record);
}

// Matches the end of a line, so that a prefix such as the "[10:3:00] " of seedReadings does not
// hide the text.
qsizetype logCount(const ContentView& record, const QString& text) {
    qsizetype count = 0;
    for (const QString& line : record.systemLogs())
        count += line.endsWith(text) ? 1 : 0;
    return count;
}

// Readings as a busy afternoon would leave them.
void seedReadings(ContentView& record) {
    // This is a reference into the record's own state; the writes below are announced together by
    // markChanged at the end.
    TelemetryState& telemetry = RecordTestAccess::telemetry(record);
    telemetry.healthScore = 58;
    telemetry.healthSignals.memoryPressurePercent = 42.7;
    telemetry.healthSignals.swapWriteMBps = 0.5;
    telemetry.healthSignals.rosettaIntelRatioPercent = 3;
    telemetry.cacheToCleanGB = 14.6;
    telemetry.memoryUsagePercent = 63.2;
    for (int i = 0; i < 48; ++i) {
        // Dividing by 5.0 keeps the steps fractional. The memory samples swing between 0.25 and
        // 0.65, inside the 0 to 1 range the graph draws, and the load samples between 0.3 and 2.7.
        telemetry.memoryUsageHistory.append(0.45 + 0.2 * std::sin(i / 5.0));
        telemetry.cpuLoadHistory.append(1.5 + 1.2 * std::cos(i / 3.0));
    }
    telemetry.batteryStatusText = QStringLiteral("82%\tsur secteur (charge)");
    telemetry.diskActivityText = QStringLiteral("R 1.2 MB/s | W 0.4 MB/s");
    UpdateCandidate pending;
    pending.name = QStringLiteral("Firefox");
    pending.needsUpdate = true;
    RecordTestAccess::updates(record).updateCatalog = {pending, pending};
    // This flag and the storage one below are the two running scans behind "SCANS ACTIFS: 2"; this
    // one also makes tile 1 busy.
    RecordTestAccess::updates(record).isCheckingUpdates = true;
    RecordTestAccess::storage(record).isScanningStorage = true;
    RecordTestAccess::startup(record).startupItemsEnabled = 22;
    // The tags and the ampersand are there to show that the alert line prints an error as plain
    // text instead of reading it as markup.
    RecordTestAccess::shell(record).lastErrorText = QStringLiteral("launchctl: <b>échec</b> & refus");
    // One arg() call fills both %1 places, so i = 3 gives "[10:3:00] APPS: ligne 3".
    for (int i = 0; i < 10; ++i)
        RecordTestAccess::shell(record).systemLogs.append(QStringLiteral("[10:%1:00] APPS: ligne %1").arg(i));
    RecordTestAccess::markChanged(record, StateAreaSets::all);
}

class CockpitViewTest : public ::testing::Test {
protected:
    // Runs before the first fixture object is built, so the font is loaded by the time the cockpit
    // member is constructed.
    static void SetUpTestSuite() { loadRetroFont(); }

    void SetUp() override {
        cockpit.resize(1000, 1100);
        // isVisible() is true only under a shown parent, so the visibility checks depend on this
        // call.
        cockpit.show();
        flush(record);
    }

    // The index is the position in the grid, whose order TileTitlesAndIdleState pins: 1 is "SCAN
    // MAJ", 5 "AUTORISATIONS", 6 the sound tile and 7 "NETTOYAGE".
    QuickActionTile* tile(qsizetype index) { return cockpit.quickActions()->tiles().at(index); }

    // Declaration order matters: the record is built from the platform and the cockpit from the
    // record, and destruction runs the other way round.
    TestPlatform platform;
    ContentView record{platform.platform()};
    CockpitSection cockpit{record};
};

TEST_F(CockpitViewTest, RendersFixtureReadingsToAScreenshot) {
    seedReadings(record);
    // The section is drawn on the frame's black in the program.
    cockpit.setAutoFillBackground(true);
    QPalette black = cockpit.palette();
    black.setColor(QPalette::Window, Qt::black);
    cockpit.setPalette(black);
    flush(record);
    // grab() paints just the widget's own rectangle, so the height is fitted to the content first.
    // A widget without a height for its width answers -1, and the size hint is taken then.
    cockpit.resize(1000, cockpit.heightForWidth(1000) > 0 ? cockpit.heightForWidth(1000) : cockpit.sizeHint().height());
    // Delivers what the resize caused before the picture is taken.
    flush(record);
    const QImage image = cockpit.grab().toImage();
    EXPECT_TRUE(saveScreenshot(image, QStringLiteral("cockpit-fixture")));

    QStringList titles;
    for (CockpitPanel* panel : cockpit.panels())
        titles.append(panel->title());
    for (const char* title :
         {"[ ÉTAT GÉNÉRAL ]", "[ ACTIVITÉ ]", "[ SESSION ]", "[ ACTIONS RAPIDES ]", "[ INVENTAIRE SYSTÈME ]",
          "[ ALERTES ]", "[ TÉLÉMÉTRIE TEMPS RÉEL ]", "[ JOURNAL D'ACTIVITÉ ]", "[ RECOMMANDATIONS ]"})
        EXPECT_TRUE(titles.contains(QString::fromUtf8(title))) << title;

    // The expected lines come from seedReadings: a health score of 58 gives both "58 /100" and the
    // status ATTENTION.
    const QStringList general = cockpit.panelLines(QStringLiteral("[ ÉTAT GÉNÉRAL ]"))->shownTexts();
    EXPECT_EQ(general.at(0), QStringLiteral("58 /100"));
    EXPECT_EQ(general.at(1).size(), 24); // "[" + 22 cells + "]"
    EXPECT_EQ(general.at(2), QStringLiteral("STATUT: ATTENTION"));
    const QStringList activity = cockpit.panelLines(QStringLiteral("[ ACTIVITÉ ]"))->shownTexts();
    EXPECT_EQ(activity.at(0), QStringLiteral("SCANS ACTIFS: 2"));
    const QStringList alerts = cockpit.panelLines(QStringLiteral("[ ALERTES ]"))->shownTexts();
    EXPECT_EQ(alerts.last(), QStringLiteral("ERREUR: launchctl: <b>échec</b> & refus"));
    // The busy tile shows it and cannot be pressed; the others stay usable.
    EXPECT_TRUE(tile(1)->isBusy());
    EXPECT_FALSE(tile(1)->isEnabled());
    EXPECT_TRUE(tile(0)->isEnabled());
    // Holds because the home volume of the test platform can be read;
    // AnUnreadableHomeVolumeLeavesTheStorageBlockOut covers the other case.
    EXPECT_TRUE(cockpit.telemetryContent()->storageBlock()->isVisible());
}

TEST_F(CockpitViewTest, TileTitlesAndIdleState) {
    QStringList titles;
    for (QuickActionTile* each : cockpit.quickActions()->tiles()) {
        titles.append(each->text());
        EXPECT_FALSE(each->isBusy());
        EXPECT_TRUE(each->isEnabled());
    }
    // Comparing the whole list pins the order as well as the names, and the tests that pick a tile
    // by index rely on that order.
    EXPECT_EQ(titles, (QStringList{"SCAN PROFOND", "SCAN MAJ", "SCAN STOCKAGE", "DÉMARRAGE", "APPLIS", "AUTORISATIONS",
                                   "SON ON", "NETTOYAGE"}));
    RecordTestAccess::cleaning(record).isCleaningNow = true;
    RecordTestAccess::markChanged(record, StateArea::cleaning);
    // The tile re-reads the cleaning flag on delivery, so the busy state is expected after this
    // and not before.
    flush(record);
    EXPECT_TRUE(tile(7)->isBusy());
}

TEST_F(CockpitViewTest, AThemeChangeRecoloursTheCockpit) {
    // Kept as a copy, so the old accent is still at hand once the theme has changed.
    const QColor green = cockpit.colours().accent();
    record.setSelectedThemeRaw(QStringLiteral("red"));
    flush(record);
    EXPECT_NE(cockpit.colours().accent(), green);
    // The inequality above shows that the colour moved; this shows that it moved to the accent of
    // the chosen theme.
    EXPECT_EQ(cockpit.colours().accent(), ControlThemes::accentFor(QStringLiteral("red")));
    // The cockpit of another record reads that record's theme, not the one kept for this record.
    TestPlatform otherPlatform;
    ContentView other(otherPlatform.platform());
    CockpitSection otherCockpit(other);
    EXPECT_EQ(otherCockpit.colours().accent(), other.themeColor());
    EXPECT_NE(otherCockpit.colours().accent(), cockpit.colours().accent());
}

// One row of the press test: the tile's position in the grid, the section its press must open, and
// how to recognise and imitate its job.
struct PressCase {
    qsizetype tile;
    SidebarSection section;
    const char* logLine;                           // what the started job logs once when it starts
    std::function<void(ContentView&)> markRunning; // as the job does when it starts
};

TEST_F(CockpitViewTest, APressStartsItsJobOnceAndNotAgainWhileItRuns) {
    const std::vector<PressCase> cases = {
        {1, SidebarSection::updates, "MISES À JOUR : scan lancé",
         [](ContentView& r) { RecordTestAccess::updates(r).isCheckingUpdates = true; }},
        {3, SidebarSection::startup, "DÉMARRAGE: inventaire lancé",
         [](ContentView& r) { RecordTestAccess::startup(r).isLoadingStartupItems = true; }},
        {4, SidebarSection::uninstaller, "APPS: inventaire lancé",
         [](ContentView& r) { RecordTestAccess::apps(r).isLoadingInstalledApps = true; }},
    };
    for (const PressCase& c : cases) {
        SCOPED_TRACE(c.logLine);
        // Each case gets its own platform, record and cockpit, so the log, the sound count and the
        // selected section carry nothing over from the case before.
        TestPlatform casePlatform;
        ContentView caseRecord(casePlatform.platform());
        CockpitSection caseCockpit(caseRecord);
        caseCockpit.show();
        flush(caseRecord);
        QuickActionTile* pressed = caseCockpit.quickActions()->tiles().at(c.tile);
        pressed->click();
        // Read straight after the click with no flush between, so the press itself must log the
        // start and switch the section.
        EXPECT_EQ(logCount(caseRecord, QString::fromUtf8(c.logLine)), 1);
        EXPECT_EQ(caseRecord.selectedSection(), c.section);
        EXPECT_EQ(casePlatform.sound->played.count(RetroSound::navigate), 1);
        // Lets the real job end first. Otherwise its own running flag could refuse the second
        // press, or its end could clear the flag set below.
        EXPECT_TRUE(waitUntil([&] { return caseRecord.activeBackgroundTaskCount() == 0; }));

        // While the job runs, a press that reaches the tile before it has redrawn as busy does nothing.
        caseRecord.selectSection(SidebarSection::dashboard);
        // Set without markChanged or flush, so the tile still looks idle and takes the click. A
        // disabled button would swallow it, and the refusal in the code behind the press would go
        // untested.
        c.markRunning(caseRecord);
        pressed->click();
        EXPECT_EQ(logCount(caseRecord, QString::fromUtf8(c.logLine)), 1);
        // The section was put back to the dashboard above, so staying there shows that the refused
        // press does not navigate either.
        EXPECT_EQ(caseRecord.selectedSection(), SidebarSection::dashboard);
    }
}

TEST_F(CockpitViewTest, TwoPressesInOneTurnStartOneUpdateScan) {
    // The scan holds its flag through a closing pause, so the second press always meets it running.
    tile(1)->click();
    // No event loop turn lies between the two clicks, so the tile has had no chance to redraw as
    // busy.
    tile(1)->click();
    EXPECT_EQ(logCount(record, QStringLiteral("MISES À JOUR : scan lancé")), 1);
    // Waits for the scan to end before the fixture's record and platform are destroyed.
    EXPECT_TRUE(waitUntil([&] { return !record.updates().isCheckingUpdates; }));
}

TEST_F(CockpitViewTest, SoundTileNamesTheStateAndKeepsTheSection) {
    // Sends real press and release events to the tile, unlike click(), which skips the mouse
    // handling.
    QTest::mouseClick(tile(6), Qt::LeftButton);
    flush(record);
    EXPECT_TRUE(record.soundMuted());
    EXPECT_EQ(tile(6)->text(), QStringLiteral("SON OFF"));
    EXPECT_EQ(record.selectedSection(), SidebarSection::dashboard);
    const QStringList session = cockpit.panelLines(QStringLiteral("[ SESSION ]"))->shownTexts();
    EXPECT_EQ(session.last(), QStringLiteral("SON 80s"));
}

TEST_F(CockpitViewTest, PermissionsTileCanBePressedAgainAndAgain) {
    QTest::mouseClick(tile(5), Qt::LeftButton);
    // Leaving the section first makes the second press visible: without this line the final
    // section check would pass on the first press alone.
    record.selectSection(SidebarSection::dashboard);
    QTest::mouseClick(tile(5), Qt::LeftButton);
    EXPECT_EQ(record.selectedSection(), SidebarSection::permissions);
    EXPECT_TRUE(tile(5)->isEnabled());
}

TEST(CockpitHomeVolumeTest, AnUnreadableHomeVolumeLeavesTheStorageBlockOut) {
    TestPlatform platform;
    // Changed before platform() is called and the record is built, so the record sees the missing
    // folder from its first reading.
    platform.layout.home = platform.layout.home + QStringLiteral("/missing/folder");
    ContentView record(platform.platform());
    EXPECT_FALSE(record.homeVolumeUsage().has_value());
    CockpitSection cockpit(record);
    cockpit.resize(1000, 1100);
    cockpit.show();
    cockpit.refreshNow();
    flush(record);
    EXPECT_FALSE(cockpit.telemetryContent()->storageBlock()->isVisible());
    // Rules out the trivial reason for the check above: a hidden parent would have made both
    // blocks invisible.
    EXPECT_TRUE(cockpit.telemetryContent()->batteryAndIOLines()->isVisible());
}

TEST(CockpitHiddenTest, AHiddenCockpitReadsNothingAndCatchesUpOnceWhenShown) {
    loadRetroFont();
    TestPlatform platform;
    // The home volume is the one reading of the cockpit that asks the disk: each read is counted.
    int volumeReads = 0;
    MountedVolume home;
    home.path = QStringLiteral("/");
    home.totalBytes = 500'000'000'000;
    home.availableBytes = 300'000'000'000;
    Platform counted = platform.platform();
    // Answers with the current content of home, so changing availableBytes later is what the next
    // read finds.
    counted.volumeAt = [&volumeReads, &home](const QString&) {
        ++volumeReads;
        return home;
    };
    ContentView record(counted);
    CockpitSection cockpit(record);
    cockpit.resize(1000, 1100);
    cockpit.show();
    cockpit.refreshNow();
    flush(record);
    QuickActionTile* updateTile = cockpit.quickActions()->tiles().at(1);
    ASSERT_FALSE(updateTile->isBusy());
    ASSERT_TRUE(cockpit.telemetryContent()->storageBlock()->isVisible());
    // Taken as a baseline because the number of reads needed for the first display is not what
    // this test pins; it counts from here.
    const int readsWhileShown = volumeReads;

    // Another section shows: sampler ticks, a job starting, a theme change and a filling disk.
    cockpit.hide();
    for (int tick = 1; tick <= 3; ++tick) {
        // The score goes through 41, 42 and 43 while hidden; only the last one may appear once the
        // cockpit is shown again.
        RecordTestAccess::telemetry(record).healthScore = 40 + tick;
        RecordTestAccess::markChanged(record, StateArea::telemetry);
        flush(record);
    }
    RecordTestAccess::updates(record).isCheckingUpdates = true;
    RecordTestAccess::markChanged(record, StateArea::updates);
    record.setSelectedThemeRaw(QStringLiteral("red"));
    // The used share rises from 200 of 500 GB, 40 percent, to 450 of 500 GB, 90 percent, which is
    // the figure expected at the end.
    home.availableBytes = 50'000'000'000;
    flush(record);
    EXPECT_EQ(volumeReads, readsWhileShown);
    EXPECT_FALSE(updateTile->isBusy()); // as it was last shown: nothing re-read it

    cockpit.show();
    flush(record);
    // Five changes were flushed or left waiting while hidden, yet showing the cockpit costs one
    // read, not one for each change.
    EXPECT_EQ(volumeReads, readsWhileShown + 1);
    EXPECT_TRUE(updateTile->isBusy());
    EXPECT_FALSE(updateTile->isEnabled());
    EXPECT_EQ(cockpit.panelLines(QStringLiteral("[ ÉTAT GÉNÉRAL ]"))->shownTexts().at(0), QStringLiteral("43 /100"));
    EXPECT_EQ(cockpit.panelLines(QStringLiteral("[ ACTIVITÉ ]"))->shownTexts().at(0),
              QStringLiteral("SCANS ACTIFS: 1"));
    const std::optional<HomeVolumeUsage> shown = cockpit.telemetryContent()->storageBlock()->usage();
    // Stops the test here when there is no usage, since the next line dereferences it.
    ASSERT_TRUE(shown.has_value());
    EXPECT_EQ(shown->percent, 90);
    EXPECT_EQ(cockpit.colours().accent(), ControlThemes::accentFor(QStringLiteral("red")));
}

TEST(CockpitQuickActionTest, PressInItsOwnSectionStartsWithoutTheNavigationSound) {
    TestPlatform platform;
    ContentView record(platform.platform());
    // Puts the record in the action's own section beforehand, so the action has no section change
    // to announce.
    record.selectSection(SidebarSection::startup);
    // Clears the sounds played so far, so that one caused by the selection above is not blamed on
    // the action.
    platform.sound->takePlayed();
    record.startupQuickAction();
    EXPECT_FALSE(platform.sound->played.contains(RetroSound::navigate));
    // Checked without a wait: the action has to raise its flag before it returns, which is what
    // lets the second call below see it.
    EXPECT_TRUE(record.startup().isLoadingStartupItems);
    // Running: a second press changes nothing, not even the section.
    record.selectSection(SidebarSection::dashboard);
    record.startupQuickAction();
    EXPECT_EQ(record.selectedSection(), SidebarSection::dashboard);
    // The job still uses the record and the platform, so it must end before these locals go away.
    EXPECT_TRUE(waitUntil([&] { return !record.startup().isLoadingStartupItems; }));
}

TEST(CockpitLinesTest, AWrappingSpanTakesTheLinesItsTextIsLaidOutOn) {
    loadRetroFont();
    const QString word(60, QLatin1Char('x')); // wider than the span's room, narrower than twice it
    struct Case {
        const char* name;
        QString text;
        int lines;
    };
    // The fourth text has four words that each overflow a line, so it would need more than two
    // lines without the limit set by maxLines.
    const Case cases[] = {
        {"short", QStringLiteral("Tout est en ordre"), 1},
        {"line feed kept", QStringLiteral("ligne une\nligne deux"), 2},
        {"a word longer than the room breaks", word, 2},
        {"at most two lines", QStringList(4, word).join(QLatin1Char(' ')), 2},
    };
    // Same size as the text span below; another size would make the expected height meaningless.
    const QFontMetricsF metrics(RetroStyle::font(14));
    for (const Case& c : cases) {
        CockpitLines lines(
            [&c] {
                CockpitLine line{{CockpitSpans::dot(7, CockpitColours::red()),
                                  CockpitSpans::text(c.text, 14, CockpitColours::red())}};
                // The expected height below leaves this gap out, even when the text wraps onto two
                // lines.
                line.spacing = 4;
                line.maxLines = 2;
                return QList<CockpitLine>{line};
            },
            0);
        // The rounding comes after the multiplication: with a line spacing of 16.3, two lines take
        // 33 pixels (32.6 rounded up), not twice 17.
        EXPECT_EQ(lines.heightForWidth(300), int(std::ceil(c.lines * metrics.lineSpacing()))) << c.name;
    }
}

TEST(MemoryUsageGraphTest, FittingKeepsOnePointEverySixPixels) {
    QList<double> samples;
    for (int i = 0; i < 48; ++i)
        samples.append(i / 48.0);
    // 300 pixels at six each hold 50 points, two more than there are samples, so two points are
    // added in front and the samples start at index 2. The third zero in the check below is the
    // first sample itself, 0 / 48.
    const QList<double> wide = MemoryUsageGraph::fittedSamples(samples, 300);
    ASSERT_EQ(wide.size(), 50);
    EXPECT_EQ(wide.mid(0, 3), (QList<double>{0, 0, 0}));
    EXPECT_EQ(wide.mid(2), samples);
    // Six pixels would hold a single point, but at least two are returned, and they are the newest
    // two.
    EXPECT_EQ(MemoryUsageGraph::fittedSamples(samples, 6), (QList<double>{46 / 48.0, 47 / 48.0}));
    // The missing point repeats the oldest sample rather than being 0. That agrees with the wide
    // case, where the oldest sample is 0.
    EXPECT_EQ(MemoryUsageGraph::fittedSamples({0.4}, 6), (QList<double>{0.4, 0.4}));
    // With no sample to repeat the points are 0, and 20 pixels hold three whole steps of six.
    EXPECT_EQ(MemoryUsageGraph::fittedSamples({}, 20), (QList<double>{0, 0, 0}));
    EXPECT_EQ(MemoryUsageGraph::fittedSamples(samples, 0).size(), 2);
}

TEST(MemoryUsageGraphTest, PointsSpanTheBoxAndClampTheSamples) {
    // Four samples leave three gaps, so they stand 90 / 3 = 30 apart. The height runs from the
    // top: 0.5 lands at (1 - 0.5) * 38 = 19.
    const QList<QPointF> points = MemoryUsageGraph::points({1.5, 0.5, -2, 1}, 90, 38);
    ASSERT_EQ(points.size(), 4);
    EXPECT_EQ(points[0], QPointF(0, 0)); // above 1: top edge
    EXPECT_EQ(points[1], QPointF(30, 19));
    EXPECT_EQ(points[2], QPointF(60, 38)); // below 0: bottom edge
    EXPECT_EQ(points[3], QPointF(90, 0));  // the newest on the right edge
    // A single sample has no gap to divide the width by; it sits on the left edge, at (1 - 0.25) *
    // 40 = 30.
    EXPECT_EQ(MemoryUsageGraph::points({0.25}, 90, 40).first(), QPointF(0, 30));
}

class CockpitStartTest : public WindowFixture {};

TEST_F(CockpitStartTest, TheFirstScreenIsTheCockpit) {
    window.resize(1280, 820);
    window.show();
    // This is the fixture's own flush, which takes no argument; it hides the function of the same
    // name at the top of these tests.
    flush();
    EXPECT_NE(window.findChild<CockpitSection*>(), nullptr);
    EXPECT_TRUE(saveScreenshot(window, QStringLiteral("cockpit-at-start")));
}

// Counts the layout requests a widget receives.
class LayoutRequests final : public QObject {
public:
    // Qt removes an event filter when the filter object is destroyed, so this object may go before
    // the widget it watches.
    explicit LayoutRequests(QWidget& watched) { watched.installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        count += event->type() == QEvent::LayoutRequest ? 1 : 0;
        // Returning false passes the event on, so counting does not alter how the widget lays
        // itself out.
        return false;
    }
};

TEST(CockpitLinesTest, SamplerTicksThatChangeNoHeightLayNothingOut) {
    loadRetroFont();
    TestPlatform platform;
    ContentView record(platform.platform());
    QScrollArea window;
    window.setWidgetResizable(true);
    window.resize(1000, 400); // the blocks under the overview are never drawn
    // setWidget hands ownership to the scroll area, which deletes the cockpit; it must not be
    // deleted here.
    auto* cockpit = new CockpitSection(record);
    window.setWidget(cockpit);
    window.show();
    cockpit->refreshNow();
    flush(record);
    // Installed after the first flush, so the requests of the initial layout are not counted.
    LayoutRequests requests(*cockpit);
    for (int tick = 1; tick <= 3; ++tick) {
        // The readings change on each tick, so the texts and the graph have something to redraw,
        // but 41, 42 and 43 keep the same number of lines.
        RecordTestAccess::telemetry(record).memoryUsagePercent = 40 + tick;
        RecordTestAccess::telemetry(record).memoryUsageHistory.append(0.4 + 0.01 * tick);
        RecordTestAccess::markChanged(record, StateArea::telemetry);
        flush(record);
    }
    EXPECT_EQ(requests.count, 0);
}

TEST(CockpitNarrowedTest, TheGeneralStateSummaryTakesASecondLineWhenTheWindowNarrows) {
    loadRetroFont();
    TestPlatform platform;
    ContentView record(platform.platform());
    // Declared before the window, which is given a reference to it, so it is destroyed after the
    // window.
    AppUpdateController updater{AppUpdateConfiguration{}};
    MainWindow window{record, updater};
    window.resize(1280, 820);
    window.show();
    flush(record);
    CockpitLines* general = window.findChild<CockpitSection*>()->panelLines(QStringLiteral("[ ÉTAT GÉNÉRAL ]"));
    ASSERT_NE(general, nullptr);
    // Kept to compare with the height after narrowing. The check below it first makes sure that
    // the block was not already too short for its text.
    const int wide = general->height();
    EXPECT_GE(wide, general->heightForWidth(general->width()));

    window.resize(1100, 756);
    flush(record);
    // Every line the summary wraps onto at its new width is inside the block.
    EXPECT_GE(general->height(), general->heightForWidth(general->width()));
    // Without this, a summary that still fitted on its old lines would pass the check above and
    // the narrowing would prove nothing.
    EXPECT_GT(general->height(), wide);
}

} // namespace
