/*
 * Follows a deep search through ContentView, from the typed query to the status, sound, log line
 * and list of findings it leaves behind. Some tests run a real search on a small tree and wait for
 * its end. Others call the progress, live finding and finish methods directly, with made-up
 * values, to reach caps that a real walk would reach slowly. DeepSearchRelay, which thins what a
 * walk reports, and DeepSearchTeardownStop are also tested on their own.
 */
#include "app/ContentView.h"
#include "disk/DeepSearchRelay.h"
#include "disk/TreeVolumeRecord.h"
#include "support/FileTree.h"
#include "support/QtPrinters.h"
#include "support/RecordTestAccess.h"
#include "support/TestPlatform.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

// The record is declared last, so it is destroyed first, while the platform and the tree it was
// made from still exist.
struct SearchRecord {
    TestPlatform test;
    FileTree tree;
    std::unique_ptr<ContentView> record;

    SearchRecord() {
        record = recordOnTreeVolume(test, tree);
        // Throws away sounds played during the setup, so that later checks see only those of the
        // search.
        test.sound->takePlayed();
    }
    const DeepSearchState& state() const { return record->deepSearch(); }
    void search(const QString& query) {
        // The query has to be set first, because refreshMalwareData takes no argument and searches
        // for what the field holds.
        record->setDeepFileSearchQuery(query);
        record->refreshMalwareData();
    }
    // Tells whether the scanning flag was cleared. Tests assert it before they read the final
    // state, since the search is still running when search() returns.
    bool waitForEnd() {
        return waitUntil([this] { return !state().isScanningMalware; });
    }
};

MalwareFinding finding(const QString& path, MalwareSeverity severity = MalwareSeverity::high) {
    MalwareFinding made;
    made.path = path;
    made.reason = QStringLiteral("Correspondance texte: \"x\"");
    made.severity = severity;
    made.source = QStringLiteral("DeepSearch");
    return made;
}

StorageDisk disk(const QString& name, const QString& path = QStringLiteral("/")) {
    return StorageDisk{QStringLiteral("id"), name, path, 0, 0};
}

} // namespace

TEST(DeepSearchFlow, ASearchRunsFromStartToFinish) {
    SearchRecord fixture;
    ContentView& record = *fixture.record;
    fixture.tree.folder("Invoices");
    fixture.tree.written("Invoices/a.txt", "");
    fixture.tree.written("invoice.pdf", "");
    fixture.tree.written("notes.txt", "");
    // Left over from an earlier search, as it were: the start must clear it.
    RecordTestAccess::deepSearch(record).malwareFindings = {finding(QStringLiteral("/old"))};

    fixture.search(QStringLiteral("  Invoice \n"));
    // A reference, so the checks after the wait read the finished state through the same name.
    const DeepSearchState& state = fixture.state();
    EXPECT_TRUE(state.isScanningMalware);
    EXPECT_DOUBLE_EQ(state.malwareScanProgress, 0.02);
    EXPECT_EQ(state.malwareCurrentPath, QStringLiteral("-"));
    EXPECT_TRUE(state.malwareFindings.isEmpty());
    // The status shows the query trimmed but with its capitals, unlike the reason of a finding,
    // which has it in lower case.
    EXPECT_EQ(state.malwareStatus, QStringLiteral("Recherche de \"Invoice\" en cours (Data)..."));
    EXPECT_EQ(fixture.test.sound->takePlayed(), QList<RetroSound>{RetroSound::scanStart});
    const qsizetype logLines = record.systemLogs().size();

    ASSERT_TRUE(fixture.waitForEnd());
    // The four items are the folder, its file, invoice.pdf and notes.txt. Three match, because
    // Invoices/a.txt holds the query through its folder.
    EXPECT_EQ(state.malwareStatus,
              QStringLiteral("Data: SCAN COMPLET • filtre \"Invoice\" • 4 fichiers parcourus • 3 résultat(s)"));
    EXPECT_EQ(state.malwareFindings.size(), 3);
    EXPECT_DOUBLE_EQ(state.malwareScanProgress, 1.0);
    EXPECT_EQ(state.malwareCurrentPath, QStringLiteral("Terminé"));
    EXPECT_EQ(record.systemLogs().size(), logLines + 1);
    // The newest log line comes first. Its text up to the first space is cut off before the
    // comparison.
    EXPECT_EQ(record.systemLogs().first().section(QLatin1Char(' '), 1),
              QStringLiteral("RECHERCHE FICHIERS: \"Invoice\" → 3 résultat(s)"));
    EXPECT_EQ(fixture.test.sound->takePlayed(), QList<RetroSound>{RetroSound::success});
    // Every listed finding had its pulse time recorded while it arrived live.
    for (const MalwareFinding& listed : state.malwareFindings)
        EXPECT_TRUE(state.detectionPulseByID.contains(listed.id));
}

TEST(DeepSearchFlow, RefusedStartsOnlySetTheStatus) {
    SearchRecord fixture;
    ContentView& record = *fixture.record;
    fixture.search(QStringLiteral(" \n\t "));
    EXPECT_EQ(fixture.state().malwareStatus, QStringLiteral("Saisis un texte à rechercher avant de lancer le scan"));
    EXPECT_FALSE(fixture.state().isScanningMalware);

    // With a usable query but no selected disk, the start gets past the first refusal and meets
    // the second.
    RecordTestAccess::deepSearch(record).selectedMalwareDiskID.reset();
    fixture.search(QStringLiteral("invoice"));
    EXPECT_EQ(fixture.state().malwareStatus, QStringLiteral("Aucun disque sélectionné"));
    EXPECT_FALSE(fixture.state().isScanningMalware);
    // Looks at the sounds of both attempts together: a refused start must not play the start
    // sound.
    EXPECT_TRUE(fixture.test.sound->played.isEmpty());
}

TEST(DeepSearchFlow, ASecondStartWhileSearchingIsIgnored) {
    SearchRecord fixture;
    ContentView& record = *fixture.record;
    for (int i = 0; i < 300; ++i)
        fixture.tree.written("hit-" + std::to_string(i), "");
    fixture.search(QStringLiteral("hit-"));
    // If the first search had already ended, the second start would be a valid one and the rest of
    // the test would check nothing.
    ASSERT_TRUE(fixture.state().isScanningMalware);
    // What a second start would reset: the shown progress and the live findings.
    record.applyDeepSearchProgress(0.5, QStringLiteral("/hit-1"));
    record.appendLiveMalwareFinding(finding(QStringLiteral("/hit-1")));
    fixture.search(QStringLiteral("other"));
    // A real start would have put the progress back to 0.02 and emptied the list.
    EXPECT_DOUBLE_EQ(fixture.state().malwareScanProgress, 0.5);
    EXPECT_EQ(fixture.state().malwareFindings.size(), 1);
    EXPECT_EQ(fixture.state().malwareStatus, QStringLiteral("Recherche de \"hit-\" en cours (Data)..."));

    ASSERT_TRUE(fixture.waitForEnd());
    EXPECT_EQ(fixture.test.sound->takePlayed(), (QList<RetroSound>{RetroSound::scanStart, RetroSound::success}));
    // Two searches would have written two of these lines.
    const qsizetype log = std::count_if(record.systemLogs().begin(), record.systemLogs().end(),
                                        [](const QString& line) { return line.contains(QStringLiteral("RECHERCHE")); });
    EXPECT_EQ(log, 1);
    EXPECT_TRUE(fixture.state().malwareStatus.startsWith(QStringLiteral("Data: SCAN COMPLET • filtre \"hit-\" • ")));
    // The end replaces the live list with the result: the finding added by hand as /hit-1 is gone,
    // and all 300 files are listed although live findings stop at 240.
    EXPECT_EQ(fixture.state().malwareFindings.size(), 300);
}

TEST(DeepSearchFlow, ABlankDiskPathIsSearchedFromTheTop) {
    EXPECT_EQ(ContentView::deepSearchRoots(QStringLiteral("  \n")), QStringList{QStringLiteral("/")});
    EXPECT_EQ(ContentView::deepSearchRoots(QStringLiteral(" /mnt/x \n")), QStringList{QStringLiteral("/mnt/x")});
}

TEST(DeepSearchFlow, ProgressReportsAreThinnedToEightASecondTheFirstAlwaysPassing) {
    double now = 100;
    // The relay reads this variable as its clock, so the test moves time by changing it.
    DeepSearchRelay relay([&now] { return now; });
    EXPECT_TRUE(relay.offerProgress(0.1, QStringLiteral("/a")));
    // Eight a second means a gap of 0.125 s. After 0.1 s the report is refused; 0.03 s later, at
    // 0.13 s, the next one passes.
    now += 0.1;
    EXPECT_FALSE(relay.offerProgress(0.2, QStringLiteral("/b")));
    now += 0.03;
    EXPECT_TRUE(relay.offerProgress(0.3, QStringLiteral("/c")));
    // Taking a report also removes it, so the second take finds none. The refused /b was not kept
    // for later.
    EXPECT_EQ(relay.take().progress, std::optional(std::pair(0.3, QStringLiteral("/c"))));
    EXPECT_FALSE(relay.take().progress.has_value());

    // A report every 7 ms for three seconds: no second holds more than eight relays.
    std::vector<double> relayed;
    // The 18th report after a relay is the first past 0.125 s, at 18 × 7 ms = 126 ms. Eight such
    // gaps take 1.008 s, and the run of about three seconds gives some 23 relays.
    for (int i = 0; i < 430; ++i, now += 0.007) {
        if (relay.offerProgress(0.5, QStringLiteral("/p")))
            relayed.push_back(now);
    }
    // Any nine relays in a row must span at least a second. Writing i + 8 on the left avoids
    // subtracting from an unsigned size that could be smaller than 8.
    for (size_t i = 0; i + 8 < relayed.size(); ++i)
        EXPECT_GE(relayed[i + 8] - relayed[i], 1.0) << i;
    // Without this floor, a relay that passed nothing would satisfy the loop above.
    EXPECT_GE(relayed.size(), 20u);
}

TEST(DeepSearchFlow, LiveFindingsStopAt240AndSkipLowSeverity) {
    DeepSearchRelay relay;
    // Offered first, so that it would take a place and be at the front if low severity were let
    // in.
    relay.offerFinding(finding(QStringLiteral("/low"), MalwareSeverity::low));
    for (int i = 0; i < 300; ++i)
        relay.offerFinding(finding(QStringLiteral("/f%1").arg(i)));
    const DeepSearchRelay::Batch batch = relay.take();
    ASSERT_EQ(batch.findings.size(), 240);
    EXPECT_EQ(batch.findings.first().path, QStringLiteral("/f0"));

    SearchRecord fixture;
    ContentView& record = *fixture.record;
    // Sets the flag by hand so the findings arrive as during a search, with no walk adding its
    // own.
    RecordTestAccess::deepSearch(record).isScanningMalware = true;
    const MalwareFinding first = finding(QStringLiteral("/same"));
    record.appendLiveMalwareFinding(first);
    record.appendLiveMalwareFinding(finding(QStringLiteral("/same"))); // same path, reason and severity
    record.appendLiveMalwareFinding(finding(QStringLiteral("/same"), MalwareSeverity::medium));
    // The repeated finding is dropped, while the one that differs only in severity stays.
    EXPECT_EQ(fixture.state().malwareFindings.size(), 2);
    EXPECT_TRUE(fixture.state().detectionPulseByID.contains(first.id));
    for (int i = 0; i < 300; ++i)
        record.appendLiveMalwareFinding(finding(QStringLiteral("/g%1").arg(i)));
    // The two findings from before count towards the 240, so 238 of these 300 fit.
    EXPECT_EQ(fixture.state().malwareFindings.size(), 240);
}

TEST(DeepSearchFlow, ShownProgressNeverGoesBackAndStaysUnder096) {
    SearchRecord fixture;
    ContentView& record = *fixture.record;
    // The steps build on each other, since the shown value carries over. A lower report, NaN and
    // -1 leave it alone, and 0.98, the highest the engine reports, is cut to 0.96.
    const struct {
        double report;
        double shown;
    } steps[] = {{0.7, 0.7}, {0.5, 0.7}, {std::nan(""), 0.7}, {0.98, 0.96}, {-1, 0.96}};
    for (const auto& step : steps) {
        record.applyDeepSearchProgress(step.report, QStringLiteral("/p"));
        EXPECT_DOUBLE_EQ(fixture.state().malwareScanProgress, step.shown) << step.report;
    }
}

TEST(DeepSearchFlow, TheEndNamesHowTheSearchStopped) {
    SearchRecord fixture;
    ContentView& record = *fixture.record;
    // Ends a search that was never started, so each wording can be checked from a made-up result
    // alone.
    const auto end = [&](bool partial, bool timeout) {
        MalwareScanResult result;
        result.scannedFilesCount = 1234;
        result.totalMatchesCount = 5;
        result.isPartial = partial;
        result.stoppedByTimeout = timeout;
        record.finishDeepFileSearch(result, disk(QStringLiteral("Macintosh HD")), QStringLiteral("Invoice"));
        return fixture.state().malwareStatus;
    };
    EXPECT_EQ(
        end(false, false),
        QStringLiteral("Macintosh HD: SCAN COMPLET • filtre \"Invoice\" • 1234 fichiers parcourus • 5 résultat(s)"));
    EXPECT_TRUE(end(true, true).contains(QStringLiteral(": SCAN PARTIEL (timeout) • ")));
    EXPECT_TRUE(end(true, false).contains(QStringLiteral(": SCAN PARTIEL (limite atteinte) • ")));
}

TEST(DeepSearchFlow, TheEndListsAtMost320FindingsWithoutLowOnes) {
    SearchRecord fixture;
    ContentView& record = *fixture.record;
    MalwareScanResult result;
    // Placed first to show that it is skipped and does not use up one of the 320 places.
    result.findings.append(finding(QStringLiteral("/low"), MalwareSeverity::low));
    for (int i = 0; i < 1200; ++i)
        result.findings.append(finding(QStringLiteral("/f%1").arg(i)));
    result.totalMatchesCount = 1300;
    record.finishDeepFileSearch(result, disk(QStringLiteral("Data")), QStringLiteral("f"));
    ASSERT_EQ(fixture.state().malwareFindings.size(), 320);
    EXPECT_EQ(fixture.state().malwareFindings.first().path, QStringLiteral("/f0"));
    // The status gives the number of matches from the result, not the length of the shortened
    // list.
    EXPECT_TRUE(fixture.state().malwareStatus.endsWith(QStringLiteral(" • 1300 résultat(s)")));
    EXPECT_FALSE(fixture.state().isScanningMalware);
}

TEST(DeepSearchFlow, ReliabilityFollowsTheFieldAsItIsNow) {
    SearchRecord fixture;
    ContentView& record = *fixture.record;
    // The score falls as the match gets looser: 99 when the last name equals the query, even with
    // a slash after it, 90 when it only begins with it, 74 when just a folder above holds it, 55
    // when nothing does.
    const struct {
        const char* path;
        int score;
    } cases[] = {
        {"/Users/x/invoice", 99},        {"/Users/x/invoice/", 99}, {"/Users/x/invoice-2024.pdf", 90},
        {"/Users/x/Invoices/a.txt", 74}, {"/Users/x/other", 55},
    };
    record.setDeepFileSearchQuery(QStringLiteral(" Invoice "));
    for (const auto& c : cases)
        EXPECT_EQ(record.deepSearchReliability(finding(QString::fromUtf8(c.path))), c.score) << c.path;
    record.setDeepFileSearchQuery(QStringLiteral("x/other"));
    // The same path scored 55 before. The new query reaches across a folder boundary to the end of
    // the path, and the score follows the field without a new search.
    EXPECT_EQ(record.deepSearchReliability(finding(QStringLiteral("/Users/x/other"))), 82);
    record.setDeepFileSearchQuery(QString());
    EXPECT_EQ(record.deepSearchReliability(finding(QStringLiteral("/Users/x/invoice"))), 50);
}

TEST(DeepSearchFlow, TheTeardownStopStopsTheRunningWalkOnlyWhenDestroyed) {
    std::stop_token token;
    {
        DeepSearchTeardownStop teardown;
        // The token shares the stop state, so it can still be asked after the object is gone. The
        // inner block makes the destructor run before the last check.
        token = teardown.tokenForWalk();
        EXPECT_FALSE(token.stop_requested());
    }
    EXPECT_TRUE(token.stop_requested());
}
