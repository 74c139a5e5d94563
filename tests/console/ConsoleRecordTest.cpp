/*
 * Runs two features on a whole record: the simulated format prank and the list of live activity
 * lines. The prank takes time, so a test starts it, waits until the console state says it is
 * inactive, and then checks the log, the sounds and the states collected from the record's change
 * signal. The activity lines need no waiting: their test writes the running state straight into
 * the record and reads the list.
 */
#include "app/ContentView.h"
#include "support/RecordTestAccess.h"
#include "support/TestPlatform.h"

#include <gtest/gtest.h>

namespace {

const QString critical = QStringLiteral("CRITICAL ERROR: Sector 0 corrupted. Initiating total format...");
const QString reveal = QStringLiteral("Just kidding! Ton Mac est sain et sauf.");

// The log lines without their time of day, oldest first.
QStringList logTexts(const ContentView& record) {
    // The record keeps its newest line first, so prepending turns the order round. The text starts
    // after the first `] `; a line without that mark would lose its first character, since indexOf
    // gives -1 and the cut falls at 1.
    QStringList texts;
    for (const QString& line : record.systemLogs())
        texts.prepend(line.mid(line.indexOf(QStringLiteral("] ")) + 2));
    return texts;
}

struct PrankRecord {
    TestPlatform test;
    std::unique_ptr<ContentView> record;
    // Each distinct (countdown, flash, reveal, active) state the record announced.
    QList<std::tuple<qint64, bool, bool, bool>> states;

    PrankRecord() {
        test.layout.formatPanicFlashStep = std::chrono::milliseconds(2);
        test.layout.formatPanicRevealPause = std::chrono::milliseconds(20);
        record = std::make_unique<ContentView>(test.platform());
        // The connection belongs to this one record: a test that replaces the record gets no
        // further entries in states.
        QObject::connect(record.get(), &ContentView::changed, [this] {
            const ConsoleState& c = record->console();
            const auto state = std::make_tuple(c.formatPanicCountdown, c.formatPanicFlashOn, c.isFormatPanicRevealSafe,
                                               c.isFormatPanicActive);
            if (states.isEmpty() || states.last() != state)
                states.append(state);
        });
    }
    bool finished() const { return !record->console().isFormatPanicActive; }
};

} // namespace

TEST(FormatPanic, CountsDownRevealsAndResets) {
    PrankRecord prank;
    prank.record->triggerFormatPanic();
    const ConsoleState& console = prank.record->console();
    EXPECT_TRUE(console.isFormatPanicActive);
    EXPECT_EQ(console.formatPanicCountdown, 5);
    EXPECT_EQ(logTexts(*prank.record), QStringList{critical});

    // A second trigger while it runs changes nothing.
    prank.record->triggerFormatPanic();
    // The command still prints its own line, but the log checked below holds the critical text
    // once, so no second prank began.
    prank.record->runCLICommand(QStringLiteral("format"));
    EXPECT_EQ(console.cliHistory.last(), QStringLiteral("FORMAT C:: erreur critique simulée..."));

    ASSERT_TRUE(waitUntil([&] { return prank.finished(); }));
    EXPECT_EQ(logTexts(*prank.record), QStringList({critical, reveal}));
    EXPECT_EQ(prank.test.sound->played,
              QList<RetroSound>({RetroSound::alarm, RetroSound::error, RetroSound::error, RetroSound::error,
                                 RetroSound::error, RetroSound::error, RetroSound::success}));
    EXPECT_FALSE(console.isFormatPanicRevealSafe);
    EXPECT_FALSE(console.formatPanicFlashOn);
    EXPECT_EQ(console.formatPanicCountdown, 5);

    // Every value 5 to 1 was shown, then the reveal with the flash off, then the reset.
    QList<qint64> shown;
    // The flash gives several states per number. Taking a number only when it differs from the
    // last one taken turns 5, 5, 4, 4 into 5, 4. Reveal states are left out because they no longer
    // belong to the countdown.
    for (const auto& [countdown, flash, revealed, active] : prank.states) {
        if (active && !revealed && (shown.isEmpty() || shown.last() != countdown))
            shown.append(countdown);
    }
    EXPECT_EQ(shown, QList<qint64>({5, 4, 3, 2, 1}));
    ASSERT_GE(prank.states.size(), 2);
    // The reset comes directly after the reveal, so the values must change back under one
    // announcement; a signal halfway through the reset would add a state in between and shift this
    // index.
    EXPECT_EQ(prank.states.at(prank.states.size() - 2), std::make_tuple(qint64(1), false, true, true));
    EXPECT_EQ(prank.states.last(), std::make_tuple(qint64(5), false, false, false));

    // Once reset, it can run again.
    prank.record->triggerFormatPanic();
    EXPECT_TRUE(console.isFormatPanicActive);
}

TEST(FormatPanic, ACancelledPrankRunsThroughToItsReset) {
    PrankRecord prank;
    prank.test.layout.formatPanicFlashStep = std::chrono::milliseconds(10000);
    // Built again so that the record starts out with the 10 s step. finished() reads through the
    // pointer and so follows the new record.
    prank.record = std::make_unique<ContentView>(prank.test.platform());
    prank.record->triggerFormatPanic();
    prank.record->handleDisappear();
    ASSERT_TRUE(waitUntil([&] { return prank.finished(); }, 5000)); // far below one 10 s step
    EXPECT_EQ(logTexts(*prank.record), QStringList({critical, reveal}));
    EXPECT_EQ(prank.test.sound->played.count(RetroSound::error), 5);
    EXPECT_EQ(prank.test.sound->played.last(), RetroSound::success);
}

TEST(LiveActivityLines, StatesOfRunningWorkThenTheNewestLogLines) {
    TestPlatform test;
    ContentView record(test.platform());
    for (int i = 0; i < 12; ++i)
        record.appendSystemLog(QStringLiteral("ligne %1").arg(i));
    EXPECT_TRUE(record.liveActivityLines().isEmpty()); // nothing runs

    RecordTestAccess::updates(record).isCheckingUpdates = true;
    RecordTestAccess::updates(record).lastUpdateCheckSummary = QString();
    RecordTestAccess::storage(record).isScanningStorage = true;
    RecordTestAccess::storage(record).storageCurrentPath = QStringLiteral("/usr/lib");
    RecordTestAccess::storage(record).storageStatus = QStringLiteral("  \n");
    RecordTestAccess::cleaning(record).isCleaningNow = true;
    RecordTestAccess::cleaning(record).cleaningCurrentPath = QStringLiteral("/tmp/x");
    RecordTestAccess::cleaning(record).cleaningStatus = QStringLiteral("Nettoyage");
    const QStringList lines = record.liveActivityLines();
    // A state line counts even when its text is blank: the prefix is there.
    ASSERT_EQ(lines.size(), 5 + 10);
    // The order is fixed as storage, updates, cleaning, whatever order the flags were set in. Of
    // the 12 log lines the newest 10 follow, from ligne 11 down to ligne 2.
    EXPECT_EQ(lines.mid(0, 5), QStringList({QStringLiteral("DISK_SCAN: /usr/lib"), QStringLiteral("DISK_STATE:   \n"),
                                            QStringLiteral("UPDATE_SCAN: "), QStringLiteral("CLEANING_TARGET: /tmp/x"),
                                            QStringLiteral("CLEANING_STATE: Nettoyage")}));
    EXPECT_TRUE(lines.at(5).endsWith(QStringLiteral("ligne 11")));
    EXPECT_TRUE(lines.last().endsWith(QStringLiteral("ligne 2")));
}
