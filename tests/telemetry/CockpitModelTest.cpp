/*
 * Checks what the cockpit derives from a record: alert tiles and their colours, advice lines,
 * error text, status bands, volume figures, the CPU series, the journal and the inventory. Most
 * tests build a ContentView on a TestPlatform, write its state through RecordTestAccess and read
 * the derived lines back from the record, so a case needs no real finding or failure. The lines
 * are computed from the state at the time of the call, which lets a test change one field and ask
 * again. Pure rules such as healthStatus and volumeUsage are called directly with edge values.
 * Volume tests replace functions on the platform before the record is built from it.
 */
#include "app/ContentView.h"
#include "disk/StorageSectionTexts.h"
#include "support/RecordTestAccess.h"
#include "support/TestPlatform.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

namespace {

// Nothing calls for attention: nothing pending, every permission granted, the cache at the threshold, few startup
// items, the administrator session on, no error.
void seedCalm(ContentView& record) {
    // A new record starts at 14.6 GB, which would raise the cache alert by itself. 5.0 stays calm
    // while 5.01 in a case below does not, so the comparison is strict.
    RecordTestAccess::telemetry(record).cacheToCleanGB = 5.0;
    StartupState& startup = RecordTestAccess::startup(record);
    startup.startupItemsEnabled = 12;
    startup.adminSessionEnabled = true;
    // The loop takes references: a copy of each check would leave the record's permissions as they
    // were and the permission tile would not be calm.
    for (PermissionCheck& check : startup.permissionChecks)
        check.state = PermissionState::granted;
}

// Builds a catalog entry whose needsUpdate flag decides whether it is counted: a catalog of true,
// false, true gives 2 pending updates, not 3.
UpdateCandidate candidate(bool needsUpdate) {
    UpdateCandidate item;
    item.name = QStringLiteral("App");
    item.needsUpdate = needsUpdate;
    return item;
}

// One departure from the calm record and everything the cockpit should then show. Marks and advice
// are compared as whole lists, so a missing, extra or misplaced line fails the case too.
struct AdviceCase {
    const char* name;
    // Runs after seedCalm, so it sets just the fields that differ from the calm state.
    std::function<void(ContentView&)> seed;
    QStringList marks;  // MAJ, AUTORISATIONS, CACHE, DÉMARRAGE: mark and value
    QStringList advice; // icon and text, in order
    // No value means no error line. An empty error text is a different state: it still yields the
    // prefix "ERREUR: ".
    std::optional<QString> error;
};

TEST(CockpitModelTest, AlertsAndRecommendationsFollowTheRecord) {
    const std::vector<AdviceCase> cases = {
        {"nothing wrong", [](ContentView&) {}, {"▲ 0", "○ 0", "○ 5.0 GB", "○ 12"}, {}, std::nullopt},
        {"updates pending",
         [](ContentView& r) {
             RecordTestAccess::updates(r).updateCatalog = {candidate(true), candidate(false), candidate(true)};
         },
         {"● 2", "○ 0", "○ 5.0 GB", "○ 12"},
         {"⚠ 2 MAJ disponibles"},
         std::nullopt},
        {"permissions not yet checked count as missing",
         [](ContentView& r) { RecordTestAccess::startup(r).permissionChecks = PermissionCheck::initialChecks(); },
         {"▲ 0", "● 3", "○ 5.0 GB", "○ 12"},
         {"▲ 3 autorisation(s) à corriger"},
         std::nullopt},
        {"one permission required",
         [](ContentView& r) { RecordTestAccess::startup(r).permissionChecks[1].state = PermissionState::required; },
         {"▲ 0", "▲ 1", "○ 5.0 GB", "○ 12"},
         {"▲ 1 autorisation(s) à corriger"},
         std::nullopt},
        {"cache just above the threshold",
         [](ContentView& r) { RecordTestAccess::telemetry(r).cacheToCleanGB = 5.01; },
         {"▲ 0", "○ 0", "▲ 5.0 GB", "○ 12"},
         {"▲ Cache: 5.0 GB à purger"},
         std::nullopt},
        {"startup items between the tile and the advice thresholds",
         [](ContentView& r) { RecordTestAccess::startup(r).startupItemsEnabled = 21; },
         {"▲ 0", "○ 0", "○ 5.0 GB", "▲ 21"},
         {"▲ 21 éléments au démarrage"},
         std::nullopt},
        {"too many startup items",
         [](ContentView& r) { RecordTestAccess::startup(r).startupItemsEnabled = 26; },
         {"▲ 0", "○ 0", "○ 5.0 GB", "● 26"},
         {"▲ 26 éléments au démarrage"},
         std::nullopt},
        {"administrator session off",
         [](ContentView& r) { RecordTestAccess::startup(r).adminSessionEnabled = false; },
         {"▲ 0", "○ 0", "○ 5.0 GB", "○ 12"},
         {"i Mode admin inactif — actions limitées"},
         std::nullopt},
        {"an error, even an empty one",
         [](ContentView& r) { RecordTestAccess::shell(r).lastErrorText = QString(); },
         {"▲ 0", "○ 0", "○ 5.0 GB", "○ 12"},
         {},
         QStringLiteral("ERREUR: ")},
        {"everything at once, in order",
         [](ContentView& r) {
             // Malware findings have no tile among the four marks. They show up in the advice
             // alone, where they come first.
             RecordTestAccess::deepSearch(r).malwareFindings = {MalwareFinding{}, MalwareFinding{}};
             RecordTestAccess::updates(r).updateCatalog = {candidate(true)};
             // Shown with one decimal: 14.64 becomes 14.6 in both the tile and the advice.
             RecordTestAccess::telemetry(r).cacheToCleanGB = 14.64;
             RecordTestAccess::startup(r).permissionChecks = PermissionCheck::initialChecks();
             // 25 is the last count with the ▲ mark; the case above with 26 gets ●. The advice
             // keeps ▲ for both.
             RecordTestAccess::startup(r).startupItemsEnabled = 25;
             RecordTestAccess::startup(r).adminSessionEnabled = false;
             // The tags must come back unchanged: errorAlertText neither strips nor escapes
             // markup, so whatever displays it has to treat it as plain text.
             RecordTestAccess::shell(r).lastErrorText = QStringLiteral("launchctl <b>refus</b>");
         },
         {"● 1", "● 3", "▲ 14.6 GB", "▲ 25"},
         {"⚠ 2 menace(s) — ouvrir MALWARE", "⚠ 1 MAJ disponibles", "▲ Cache: 14.6 GB à purger",
          "▲ 3 autorisation(s) à corriger", "▲ 25 éléments au démarrage", "i Mode admin inactif — actions limitées"},
         QStringLiteral("ERREUR: launchctl <b>refus</b>")},
    };
    for (const AdviceCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh platform and record for each case keep one seed from leaking into the next, for
        // example an error text that later cases expect to be absent.
        TestPlatform casePlatform;
        ContentView caseRecord(casePlatform.platform());
        seedCalm(caseRecord);
        c.seed(caseRecord);
        // Mark and value are joined by a space, which gives the form used in the table, such as "▲
        // 21".
        QStringList shownMarks;
        for (const CockpitAlertLine& line : caseRecord.alertLines())
            shownMarks.append(line.mark + QLatin1Char(' ') + line.value);
        QStringList shownAdvice;
        for (const CockpitRecommendation& entry : caseRecord.cockpitRecommendations())
            shownAdvice.append(entry.icon + QLatin1Char(' ') + entry.text);
        EXPECT_EQ(shownMarks, c.marks);
        EXPECT_EQ(shownAdvice, c.advice);
        // Compares optionals, so a case without an error requires that no text is returned at all;
        // an empty string would fail.
        EXPECT_EQ(caseRecord.errorAlertText(), c.error);
    }
}

// Startup counts are tried on both sides of each colour change, and a negative count falls in the
// green band. The updates and cache tiles are then checked on the same record.
TEST(CockpitModelTest, AlertColoursFollowTheThresholds) {
    TestPlatform platform;
    ContentView record(platform.platform());
    seedCalm(record);
    // MAJ EN ATTENTE is never green; startup items are green to 12, yellow to 25, red from 26.
    const std::vector<std::pair<qint64, CockpitTone>> startup = {{0, CockpitTone::green},   {12, CockpitTone::green},
                                                                 {13, CockpitTone::yellow}, {25, CockpitTone::yellow},
                                                                 {26, CockpitTone::red},    {-4, CockpitTone::green}};
    for (const auto& [count, tone] : startup) {
        RecordTestAccess::startup(record).startupItemsEnabled = count;
        // Index 3 is the startup tile, after updates, permissions and cache. The lines are fetched
        // again after each change because they are values computed for one state.
        const CockpitAlertLine line = record.alertLines().at(3);
        EXPECT_EQ(line.markColour.tone, tone) << count;
        EXPECT_EQ(line.valueColour.tone, tone) << count;
    }
    // The calm record has no pending update, yet the tile is yellow: a count of zero does not turn
    // it green.
    EXPECT_EQ(record.alertLines().at(0).markColour.tone, CockpitTone::yellow);
    const CockpitAlertLine cache = record.alertLines().at(2);
    // Compares the whole colour, so the 0.95 beside the theme tone is part of the expectation.
    EXPECT_EQ(cache.valueColour, (CockpitColour{CockpitTone::theme, 0.95}));
}

// The lower bound of a band belongs to it: 85 is OPTIMAL, 65 STABLE and 40 ATTENTION. Scores
// outside 0 to 100 fall into the outermost bands, so 150 is OPTIMAL and -3 CRITIQUE. The two upper
// bands share the theme tone and differ by label alone.
TEST(CockpitModelTest, HealthStatusBands) {
    const std::vector<std::tuple<qint64, const char*, CockpitTone>> cases = {
        {150, "OPTIMAL", CockpitTone::theme},   {85, "OPTIMAL", CockpitTone::theme},
        {84, "STABLE", CockpitTone::theme},     {65, "STABLE", CockpitTone::theme},
        {64, "ATTENTION", CockpitTone::yellow}, {40, "ATTENTION", CockpitTone::yellow},
        {39, "CRITIQUE", CockpitTone::red},     {-3, "CRITIQUE", CockpitTone::red}};
    for (const auto& [score, label, tone] : cases) {
        const HealthStatus status = ContentView::healthStatus(score);
        EXPECT_EQ(status.label, QString::fromUtf8(label)) << score;
        EXPECT_EQ(status.tone, tone) << score;
    }
}

TEST(CockpitModelTest, DerivedTexts) {
    TestPlatform platform;
    ContentView record(platform.platform());
    TelemetryState& telemetry = RecordTestAccess::telemetry(record);
    // The summary cuts the memory figure to a whole number: 42.7 reads 42%, where rounding would
    // give 43%.
    telemetry.healthSignals.memoryPressurePercent = 42.7;
    telemetry.healthSignals.swapWriteMBps = 0.5;
    telemetry.healthSignals.rosettaIntelRatioPercent = 3.0;
    telemetry.cacheToCleanGB = 14.6;
    EXPECT_EQ(record.telemetrySummaryLine(), QStringLiteral("RAM 42% | SWAP 0.50 MB/s | Rosetta 3.0% | Cache 14.6 GB"));

    // 90,061 seconds are 25 hours, 1 minute and 1 second. Hours run past 24 instead of turning
    // into days, and the three parts are padded to two digits.
    EXPECT_EQ(ContentView::uptimeText(25 * 3600 + 61), QStringLiteral("25:01:01"));
    EXPECT_EQ(ContentView::uptimeText(0), QStringLiteral("00:00:00"));
    // An absent load average has its own text, so it can't be mistaken for a load of zero.
    EXPECT_EQ(ContentView::loadAverageText(std::nullopt), QStringLiteral("N/A"));
    EXPECT_EQ(ContentView::loadAverageText(LoadAverage{1.234, 0.5, 12}), QStringLiteral("1.23 | 0.50 | 12.00"));
    // Without an argument the uptime isn't chosen by the test, so just the form of the text is
    // checked.
    EXPECT_TRUE(record.uptimeText().contains(QLatin1Char(':')));

    // Used memory follows the stored percentage: 0 % must give exactly 0 bytes. At 50 % the amount
    // depends on the total memory, so the test asks for no more than a positive figure.
    telemetry.memoryUsagePercent = 0;
    EXPECT_EQ(record.usedMemoryBytes(), 0u);
    telemetry.memoryUsagePercent = 50;
    EXPECT_GT(record.usedMemoryBytes(), 0u);
}

// Used space is the total less what is available: 1000 - 141 = 859, or 85.9 %. An empty volume
// gives 0 % instead of a division by zero.
TEST(CockpitModelTest, VolumeUsageAndItsColour) {
    struct Case {
        quint64 total, available, used;
        double percent;
    };
    const Case cases[] = {
        {1000, 141, 859, 85.9},
        // Blocks kept for the system are not the user's to write: they count as used, of the whole capacity.
        {1000, 500, 500, 50},
        // More available than total (a volume that changed between the reads) uses nothing, not a wrapped count.
        {100, 200, 0, 0},
        {0, 0, 0, 0},
        {1000, 0, 1000, 100},
    };
    for (const Case& c : cases) {
        const VolumeUsage usage = volumeUsage(c.total, c.available);
        EXPECT_EQ(usage.used, c.used) << c.total << " " << c.available;
        // Used and available must add up to the total even for inconsistent input. For a total of
        // 100 with 200 available, the returned available figure therefore has to be cut to 100.
        EXPECT_EQ(usage.used + usage.available, c.total) << c.total << " " << c.available;
        EXPECT_DOUBLE_EQ(usage.percent, c.percent) << c.total << " " << c.available;
    }

    // Both limits are exclusive: red begins above 85 and yellow above 70, so 85 is still yellow
    // and 70 still has the theme colour.
    EXPECT_EQ(ContentView::storageUsageColour(85.5), (CockpitColour{CockpitTone::red}));
    EXPECT_EQ(ContentView::storageUsageColour(85), (CockpitColour{CockpitTone::yellow}));
    EXPECT_EQ(ContentView::storageUsageColour(70.1), (CockpitColour{CockpitTone::yellow}));
    EXPECT_EQ(ContentView::storageUsageColour(70), (CockpitColour{CockpitTone::theme, 0.9}));

    TestPlatform platform;
    ContentView record(platform.platform());
    EXPECT_TRUE(record.homeVolumeUsage().has_value()); // the test's temporary home is on a readable volume
}

// Four volumes that must give no usage instead of a misleading one: figures flagged as unreadable,
// a missing total, a missing available figure and a negative total.
TEST(CockpitModelTest, AHomeVolumeWithoutUsableFiguresHasNoUsage) {
    MountedVolume unreadable;
    unreadable.totalBytes = 1000;
    unreadable.availableBytes = 10;
    // Both numbers are present here and would give a plausible 99 %, so the flag alone has to
    // reject them.
    unreadable.valuesReadable = false;
    MountedVolume noTotal;
    noTotal.availableBytes = 10;
    MountedVolume noAvailable;
    noAvailable.totalBytes = 1000;
    MountedVolume negative;
    // The byte counts are signed here but unsigned in volumeUsage, where -1 would turn into an
    // enormous total.
    negative.totalBytes = -1;
    negative.availableBytes = 10;
    for (const MountedVolume& volume : {unreadable, noTotal, noAvailable, negative}) {
        TestPlatform fakes;
        Platform platform = fakes.platform();
        // Answers with this volume whatever path is asked for, so the outcome depends on its
        // figures and not on the machine's disks.
        platform.volumeAt = [volume](const QString&) { return volume; };
        ContentView record(platform);
        EXPECT_FALSE(record.homeVolumeUsage().has_value()) << volume.totalBytes.value_or(0);
    }
}

// One volume, 270,55 Go, of which 5 % is kept for the system and 20 Go hold the user's files: the cockpit and the
// storage section give it the same used figure, and its share is that figure of the total.
TEST(CockpitModelTest, TheCockpitAndTheStorageSectionReadOneVolumeAlike) {
    const qint64 total = 270'553'174'016;
    // Integer division gives 13,527,658,700 bytes. With the 20,000,000,000 written, 33,527,658,700
    // are used, shown as 33,53 Go; divided by the total that is 12.4 %, shown as 12%.
    const qint64 reserved = total / 20;
    const qint64 written = 20'000'000'000;
    MountedVolume volume;
    volume.path = QStringLiteral("/");
    volume.totalBytes = total;
    volume.availableBytes = total - reserved - written;

    TestPlatform fakes;
    Platform platform = fakes.platform();
    // The storage section gets its volumes from this list and the cockpit asks volumeAt for one
    // path. Both functions return the same volume, so any difference between the two figures would
    // come from the calculations.
    platform.mountedVolumes = [volume] { return QList<MountedVolume>{volume}; };
    // Declared before the record because the function that writes to it is captured by reference
    // and handed on with the platform.
    QString askedFor;
    platform.volumeAt = [volume, &askedFor](const QString& path) {
        askedFor = path;
        return volume;
    };
    ContentView record(platform);
    // Fills the storage clusters and disks read below. The cockpit's figure doesn't need this
    // step, as homeVolumeUsage asks volumeAt itself.
    record.refreshStorageDisks();

    const std::optional<HomeVolumeUsage> home = record.homeVolumeUsage();
    ASSERT_TRUE(home);
    // The lookup is made with the home folder, not with the volume's mount point "/".
    EXPECT_EQ(askedFor, platform.layout.home);
    EXPECT_EQ(ContentView::homeVolumeUsageText(*home), QStringLiteral("33,53 Go / 270,55 Go (12%)"));
    ASSERT_EQ(record.storage().storageClusters.size(), 1);
    EXPECT_EQ(StorageSectionTexts::clusterLegend(record.storage().storageClusters.first()),
              QStringLiteral("/ — Utilisé 33,53 Go / Total 270,55 Go"));
    // Compares bytes, since two different counts could round to the same 33,53 Go.
    EXPECT_EQ(record.storage().storageDisks.first().usedBytes(), home->used);
}

TEST(CockpitModelTest, CpuSeriesIsLoadPerProcessorCappedAtOne) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Load is divided by the processor count and held between 0 and 1: 2 / 8 = 0.25, while 20 / 8
    // = 2.5 becomes 1. Negative loads and NaN become 0, so a bad sample keeps its place in the
    // series.
    EXPECT_EQ(ContentView::cockpitCpuSeries({0, 2, 8, 20, -1, nan}, 8), (QList<double>{0, 0.25, 1, 1, 0, 0}));
    // A processor count of 0 is taken as 1: 0.5 stays 0.5 and 3 is capped at 1.
    EXPECT_EQ(ContentView::cockpitCpuSeries({0.5, 3}, 0), (QList<double>{0.5, 1}));
    EXPECT_TRUE(ContentView::cockpitCpuSeries({}, 4).isEmpty());
}

TEST(CockpitModelTest, JournalShowsTheEightNewestLogLines) {
    TestPlatform platform;
    ContentView record(platform.platform());
    // Both lists are emptied first, so the placeholder line doesn't depend on what a new record
    // already holds.
    RecordTestAccess::shell(record).missionEvents.clear();
    RecordTestAccess::shell(record).systemLogs.clear();
    EXPECT_EQ(record.journalLines(), QStringList{QStringLiteral("- Aucun événement")});

    MissionEvent event;
    event.title = QStringLiteral("Scan");
    RecordTestAccess::shell(record).missionEvents = {event};
    EXPECT_TRUE(record.journalLines().isEmpty()); // events alone only hide the empty line

    QStringList logs;
    // Counts down, so the newest line comes first in the stored list. The journal takes the first
    // eight as they stand: 20 down to 13. The single arg call fills both %1 places with the padded
    // number.
    for (int i = 20; i > 0; --i)
        logs.append(QStringLiteral("[12:00:%1] ligne %1").arg(i, 2, 10, QLatin1Char('0')));
    RecordTestAccess::shell(record).systemLogs = logs;
    const QStringList journal = record.journalLines();
    ASSERT_EQ(journal.size(), 8);
    EXPECT_EQ(journal.first(), QStringLiteral("» [12:00:20] ligne 20"));
    EXPECT_EQ(journal.last(), QStringLiteral("» [12:00:13] ligne 13"));
}

TEST(CockpitModelTest, InventoryShowsCountsOrTheRunningScan) {
    TestPlatform platform;
    ContentView record(platform.platform());
    StartupState& startup = RecordTestAccess::startup(record);
    startup.startupItemsEnabled = 14;
    // Default-built entries are enough because the lines use the list's size: 14 enabled out of 31
    // gives "14/31".
    startup.startupItems = QList<StartupItem>(31);
    RecordTestAccess::apps(record).installedApps = QList<InstalledApp>(3);
    // The signature count is still absent for a while after the record is built, so the test waits
    // for it before reading the inventory.
    ASSERT_TRUE(waitUntil([&] { return record.deepSearch().malwareSignatureCount.has_value(); }));
    QList<CockpitInventoryLine> lines = record.inventoryLines();
    ASSERT_EQ(lines.size(), 5);
    // Labels have one common width of 19 characters, padding included, which keeps the values
    // aligned in a fixed-width font.
    for (const CockpitInventoryLine& line : lines)
        EXPECT_EQ(line.label.size(), 19) << line.label.toStdString();
    EXPECT_EQ(lines[0].value, QStringLiteral("3"));
    EXPECT_EQ(lines[1].value, QStringLiteral("14/31"));
    // No stored list: the built-in one still gives a count.
    EXPECT_GT(lines[2].value.toInt(), 0);
    EXPECT_EQ(lines[2].value, QString::number(record.loadMalwareSignatures().size()));
    EXPECT_FALSE(lines[3].value.isEmpty());
    EXPECT_GE(lines[4].value.toInt(), 1);

    // The flag takes precedence over the counts: 14/31 and 3 are still stored, but the lines show
    // the running scan instead. The lines must be fetched again to see it.
    startup.isLoadingStartupItems = true;
    RecordTestAccess::apps(record).isLoadingInstalledApps = true;
    lines = record.inventoryLines();
    EXPECT_EQ(lines[0].value, QStringLiteral("ANALYSE..."));
    EXPECT_EQ(lines[1].value, QStringLiteral("ANALYSE..."));
}

} // namespace
