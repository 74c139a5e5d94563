/*
 * Pins down the wording and the enabling rules of the cleaning screen without touching a disk.
 * States and zones are built by hand and passed to functions that turn them into text or flags,
 * and the animated texts take their time as an argument, so at() can place them at an exact
 * millisecond. The comparisons are exact, so a changed rounding, pad width or blank shows up as a
 * mismatch.
 */
#include "disk/CleaningTexts.h"
#include "app/ContentView.h"

#include <QTimeZone>

#include <gtest/gtest.h>

namespace {

// A date this many milliseconds after 1 January 2001.
QDateTime at(qint64 milliseconds) {
    // UTC keeps the result independent of the machine's time zone, and a negative offset gives a
    // date before 2001.
    return QDateTime(QDate(2001, 1, 1), QTime(0, 0), QTimeZone::utc()).addMSecs(milliseconds);
}

// The default size of 1 makes the zone count as having something to remove; a test passes 0 for
// the opposite.
CleaningTarget zone(CleaningTargetKind kind, const QString& title, quint64 size = 1) {
    return CleaningTarget{kind, title, QStringLiteral("/zone"), QStringLiteral("note"), size};
}

TEST(CleaningTexts, QuarterSpinnerTurnsEightStepsASecond) {
    // A step lasts 125 ms and four glyphs make a turn of 500 ms: 124 is still step 0, 125 is step
    // 1, and 500 is step 4, the first glyph again. Before the reference date the distance counts,
    // so -125 shows step 1.
    const struct {
        qint64 ms;
        const char* glyph;
    } cases[] = {{0, "◴"}, {124, "◴"}, {125, "◷"}, {250, "◶"}, {375, "◵"}, {500, "◴"}, {-125, "◷"}, {-375, "◵"}};
    for (const auto& [ms, glyph] : cases)
        EXPECT_EQ(ContentView::quarterSpinnerGlyph(at(ms)), QString::fromUtf8(glyph)) << ms;
}

TEST(CleaningTexts, MarqueePadsShortTextsAndScrollsLongOnesThroughThreeBlanks) {
    // A width of 4 returns the text whole, while the widths of 5 and 6 further down do cut it.
    EXPECT_EQ(ContentView::marqueeText("abcdefgh", 4, at(5000)), "abcdefgh");
    EXPECT_EQ(ContentView::marqueeText("/tmp", 8, at(5000)), "/tmp    ");
    EXPECT_EQ(ContentView::marqueeText("abcdefgh", 8, at(5000)), "abcdefgh");
    const QString text = "0123456789";
    // Ten characters and three blanks make a loop of 13 steps of 125 ms. At 1000 ms the window
    // starts at character 8 and reads 8, 9, three blanks, 0; at 1625 ms, step 13, it is back at
    // the start.
    const struct {
        qint64 ms;
        const char* window;
    } cases[] = {
        {0, "012345"}, {125, "123456"}, {1000, "89   0"}, {1125, "9   01"}, {1625, "012345"}, {-125, "123456"},
    };
    for (const auto& [ms, window] : cases)
        EXPECT_EQ(ContentView::marqueeText(text, 6, at(ms)), QString::fromUtf8(window)) << ms;
    // Characters outside the basic plane stay whole.
    EXPECT_EQ(ContentView::marqueeText("😀abcdef", 5, at(0)), "😀abcd");
}

TEST(CleaningTexts, ProgressLineRoundsHalvesUpAndFillsTheBarAtTheItemCeiling) {
    CleaningState state;
    state.cleaningCurrentTargetTitle = "Logs utilisateur";
    // 99.5 percent rounds up to 100, and 0.995 of 44 cells, 43.78, shows as a full bar.
    state.cleaningProgress = 0.995;
    EXPECT_EQ(CleaningTexts::processingLine(state, at(0)),
              "TRAITEMENT..........: | ◴ Logs utilisateur [" + QString(44, '#') + "] 100%");
    const struct {
        double progress;
        const char* text;
    } cases[] = {{0, "0%"}, {0.005, "1%"}, {0.004, "0%"}, {0.5, "50%"}, {0.995, "100%"}, {1, "100%"}};
    for (const auto& [progress, text] : cases)
        EXPECT_EQ(CleaningTexts::percent(progress), text) << progress;
    EXPECT_EQ(CleaningTexts::activePathLine("/a", at(0)), "CHEMIN ACTIF........: /a" + QString(60, ' '));
}

TEST(CleaningTexts, ByteCountsReadAsFileSizes) {
    // Units step by 1000, not 1024, and rounding can carry into the next unit: 999499 stays at 999
    // Ko, but 999999 would round to 1000 Ko and reads 1 Mo. Zeros after the comma are dropped, so
    // 2000000 reads 2 Mo.
    const struct {
        quint64 bytes;
        const char* text;
    } cases[] = {
        {0, "Zéro Ko"},    {1, "1 octet"},          {999, "999 octets"},     {1000, "1 Ko"},
        {1499, "1 Ko"},    {999499, "999 Ko"},      {999999, "1 Mo"},        {1500000, "1,5 Mo"},
        {2000000, "2 Mo"}, {2345678901, "2,35 Go"}, {1000000000000, "1 To"},
    };
    for (const auto& [bytes, text] : cases)
        EXPECT_EQ(CleaningTexts::byteCount(bytes), QString::fromUtf8(text)) << bytes;
}

TEST(CleaningTexts, ControlsAreDisabledWhileBusyAndWithoutZonesOrSelection) {
    CleaningState state;
    CleaningTexts::Controls controls = CleaningTexts::controls(state); // before the first inventory
    EXPECT_TRUE(controls.analyse);
    EXPECT_FALSE(controls.cleanAll);
    EXPECT_FALSE(controls.selectAll);
    state.cleaningTargets = {zone(CleaningTargetKind::userCaches, "A"), zone(CleaningTargetKind::trash, "B", 0)};
    controls = CleaningTexts::controls(state);
    // Nothing was selected by hand: a fresh state's starting selection already covers a listed
    // zone, which is what enables cleanAll.
    EXPECT_TRUE(controls.cleanAll && controls.selectAll && controls.toggleZone);
    EXPECT_TRUE(controls.cleanZone(state.cleaningTargets[0]));
    EXPECT_FALSE(controls.cleanZone(state.cleaningTargets[1])); // measured at 0, even when selected
    state.cleaningSelectedKinds.clear();
    controls = CleaningTexts::controls(state);
    EXPECT_FALSE(controls.cleanAll);
    EXPECT_TRUE(controls.selectAll);
    for (bool CleaningState::*flag : {&CleaningState::isScanningCleaning, &CleaningState::isCleaningNow}) {
        CleaningState busy = state;
        // A selection is put back so that the busy flag alone can be the reason for what is
        // disabled.
        busy.cleaningSelectedKinds = {CleaningTargetKind::userCaches};
        busy.*flag = true;
        controls = CleaningTexts::controls(busy);
        EXPECT_FALSE(controls.analyse || controls.cleanAll || controls.selectAll || controls.toggleZone);
        EXPECT_FALSE(controls.cleanZone(busy.cleaningTargets[0]));
    }
}

TEST(CleaningTexts, EachItemOfTheLogSaysHowItWentAndWhyItStayed) {
    const struct {
        CleaningItemOutcome outcome;
        const char* line;
    } cases[] = {
        {CleaningItemOutcome::removed, "  ✓ session"},
        {CleaningItemOutcome::failed, "  ✗ session"},
        {CleaningItemOutcome::none, ""},
        {CleaningItemOutcome::keptInUse, "  - session (non supprimé: en cours d'utilisation)"},
        {CleaningItemOutcome::keptUnverified, "  - session (non supprimé: processus illisibles)"},
        {CleaningItemOutcome::keptSpecialFile,
         "  - session (non supprimé: contient un tube, une socket ou un périphérique)"},
        {CleaningItemOutcome::keptOthersEntries,
         "  - session (non supprimé: contient des fichiers d'un autre utilisateur)"},
    };
    for (const auto& [outcome, line] : cases)
        EXPECT_EQ(CleaningTexts::logLine(QStringLiteral("session"), outcome), QString::fromUtf8(line)) << line;
}

TEST(CleaningTexts, QueueShowsTheSelectedZonesInOrderWithTheirRunState) {
    CleaningState state;
    state.cleaningTargets = {zone(CleaningTargetKind::userCaches, "Caches utilisateur"),
                             zone(CleaningTargetKind::userLogs, "Logs utilisateur"),
                             zone(CleaningTargetKind::xcodeArchives, "Xcode Archives")};
    // Only the logs have a run state; the caches have none and read as waiting. The archives are
    // not in the starting selection, so they stay out of the queue.
    state.cleaningRunStateByKind[CleaningTargetKind::userLogs] = CleaningRunState::done;
    QStringList lines;
    for (const CleaningTarget& target : CleaningTexts::queuedZones(state))
        lines << CleaningTexts::queueLine(target, CleaningTexts::queuedState(state, target.kind));
    EXPECT_EQ(lines, QStringList({"  · Caches utilisateur [En attente]", "  ✓ Logs utilisateur [Terminée]"}));
    EXPECT_EQ(CleaningTexts::cardSelection(state.cleaningTargets[2], false), "  SÉLECTION: [ ] (SENSIBLE)");
    EXPECT_EQ(CleaningTexts::cardSelection(state.cleaningTargets[0], true), "  SÉLECTION: [X] ");
    QStringList log;
    for (int i = 0; i < 30; ++i)
        log << QString::number(i);
    // 30 lines less the first 12 leave the last 18; a shorter log comes back whole.
    EXPECT_EQ(CleaningTexts::logTail(log), log.mid(12));
    EXPECT_EQ(CleaningTexts::logTail({"a"}), QStringList{"a"});
}

} // namespace
