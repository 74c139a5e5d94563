/*
 * Checks what the cleaning page shows and how its buttons and wheel scrolling behave, in a window
 * that is really shown. State gets in by two routes: seed() writes straight into the record's
 * cleaning state and marks that area as changed, or a click lets the page change the record
 * itself. Either way flush() has to run before the widgets are read again, because they follow the
 * record and not the call. Where positions or heights matter, a further flush() or round of events
 * comes first, since nested layouts settle in steps and earlier sizes would be stale.
 */
#include "app/ContentView.h"
#include "app/views/RetroText.h"
#include "disk/views/CleaningSection.h"
#include "disk/views/CleaningWidgets.h"
#include "shell/MainPanel.h"
#include "shell/MainWindow.h"
#include "shell/SectionFrame.h"
#include "support/ChangeFlush.h"
#include "support/RecordTestAccess.h"
#include "support/RetroFont.h"
#include "support/Screenshot.h"
#include "support/SectionFixture.h"
#include "support/TestPlatform.h"
#include "updates/AppUpdateController.h"

#include <QCoreApplication>
#include <QFontDatabase>
#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>

#include <gtest/gtest.h>

namespace {

// The order matters, because tests address cards by index: 4 is the Safari zone measured at 0
// bytes, 6 the archives that are not selected at the start, and 7 the one whose path is too long
// for a line. Adding or moving a zone means changing those indexes and the counts of 8 and 7 in
// the tests.
QList<CleaningTarget> fixtureZones() {
    using Kind = CleaningTargetKind;
    const QString home = QStringLiteral("/home/ada");
    return {
        {Kind::userCaches, "Caches utilisateur", home + "/.cache", "Caches d'applications, recréés automatiquement.",
         1'834'000'000},
        {Kind::userLogs, "Logs utilisateur", home + "/Library/Logs", "Journaux applicatifs non critiques.", 42'500'000},
        {Kind::trash, "Corbeille utilisateur", home + "/.local/share/Trash",
         "Fichiers déjà supprimés mais encore présents.", 730'000},
        {Kind::temporaryFiles, "Temporaires système (utilisateur)", "/tmp",
         "Fichiers temporaires pouvant être supprimés.", 12'000},
        {Kind::safariCaches, "Caches Safari", home + "/Library/Caches/com.apple.Safari",
         "Caches locaux du navigateur Safari.", 0},
        {Kind::xcodeDerivedData, "Xcode DerivedData", home + "/Library/Developer/Xcode/DerivedData",
         "Builds et index temporaires Xcode.", 0},
        {Kind::xcodeArchives, "Xcode Archives", home + "/Library/Developer/Xcode/Archives",
         "Archives d'anciennes builds Xcode.", 5'200'000'000},
        {Kind::simulatorCaches, "Caches Simulateur iOS",
         home + "/Library/Developer/CoreSimulator/Caches/a/very/long/path/that/goes/on/and/on/to/show/the/cut/in/the/"
                "middle/of/the/line/com.apple.CoreSimulator.SimDevice.0F1E2D3C",
         "Caches générés par les simulateurs iOS.", 0},
    };
}

class CleaningSectionViewTest : public WindowFixture {
protected:
    // The section is selected after the wait and then flushed, so that section() can find its
    // widget from the first line of a test. If the wait times out, the fatal assertion here keeps
    // the test body from running.
    void SetUp() override {
        window.resize(1280, 1600);
        window.show();
        // The window's first refreshes include an inventory: let it apply before the fixture is laid.
        ASSERT_TRUE(waitUntil([&] { return !record.cleaning().isScanningCleaning; }));
        record.selectSection(SidebarSection::cleaning);
        flush();
    }

    // Searches again at each call and gives null when the frame holds no cleaning section, so
    // callers check the result or rely on SetUp() having selected that page.
    CleaningSection* section() { return frame()->findChild<CleaningSection*>(); }

    // Goes round the record's own operations, which lets a test lay down a half-finished run
    // without starting one. A direct write notifies nobody, so markChanged() must follow it, and
    // the flush brings the widgets up to date before this returns.
    void seed(const std::function<void(CleaningState&)>& change) {
        change(RecordTestAccess::cleaning(record));
        RecordTestAccess::markChanged(record, StateArea::cleaning);
        flush();
    }

    // One notch of the wheel turned towards the user over `widget`. The window hands such an event to the widget
    // under the pointer, then to its parents until one takes it; one that a program sends would stop at the first.
    static void wheelDown(QWidget* widget) {
        QPointF at = QRectF(widget->rect()).center();
        const QPointF global = widget->mapToGlobal(at);
        for (QWidget* receiver = widget; receiver; receiver = receiver->parentWidget()) {
            // Each receiver gets a new event, because the position is in that widget's own
            // coordinates and the accepted flag must not carry over from the previous one. Wheel
            // angles count eighths of a degree, so -120 is a notch of 15 degrees.
            QWheelEvent wheel(at, global, QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                              false);
            // Both answers count: a widget can handle the event and still ignore it, which asks
            // for it to go on to the parent. A window ends the walk even when nothing took the
            // event.
            const bool handled = QCoreApplication::sendEvent(receiver, &wheel);
            if ((handled && wheel.isAccepted()) || receiver->isWindow())
                return;
            // pos() is relative to the parent, so adding it moves the point into the parent's
            // coordinates: (10, 5) in a child placed at (20, 30) becomes (30, 35).
            at += receiver->pos();
        }
    }
};

TEST_F(CleaningSectionViewTest, BeforeAnyZoneOnlyTheInventoryCanStart) {
    // The inventory awaited in SetUp() may have left zones of its own, so they are removed
    // explicitly.
    seed([](CleaningState& state) { state.cleaningTargets.clear(); });
    CleaningSection* view = section();
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->analyseButton()->isEnabled());
    EXPECT_FALSE(view->cleanAllButton()->isEnabled());
    EXPECT_FALSE(view->selectAllButton()->isEnabled());
    EXPECT_FALSE(view->recommendedButton()->isEnabled());
    EXPECT_TRUE(view->emptyZonesLine()->isVisible());
    EXPECT_FALSE(view->runBlock()->isVisible());
    EXPECT_FALSE(view->progressPanel()->isVisible());
    EXPECT_TRUE(view->cards().isEmpty());
}

TEST_F(CleaningSectionViewTest, ShowsTheZonesTheQueueAndTheLogAndDisablesEverythingWhileRunning) {
    seed([](CleaningState& state) {
        state.cleaningTargets = fixtureZones();
        state.cleaningSelectedKinds = CleaningTargetKinds::selectedAtStart();
        // Three of the seven selected zones have a run state. The queue has to list the other four
        // too, hence the 7 lines expected below.
        state.cleaningRunStateByKind = {{CleaningTargetKind::userCaches, CleaningRunState::done},
                                        {CleaningTargetKind::userLogs, CleaningRunState::running},
                                        {CleaningTargetKind::trash, CleaningRunState::pending}};
        for (int i = 0; i < 24; ++i)
            state.cleaningDeletedFilesLog << QStringLiteral("  ✓ fichier-%1.cache").arg(i);
        // This is the 25th entry, against the 18 lines the tail keeps. Its tags, ampersand and
        // line break are characters a file name may hold.
        state.cleaningDeletedFilesLog << QStringLiteral("  ✗ <b>verrouillé</b> & co\nsuite");
        state.cleaningStatus = QStringLiteral("Nettoyage en cours (2/5): Logs utilisateur");
        state.cleaningLastFreedBytes = 1'500'000;
        state.isCleaningNow = true;
        state.cleaningProgress = 0.37;
        state.cleaningCurrentTargetTitle = QStringLiteral("Logs utilisateur");
        state.cleaningCurrentPath =
            QStringLiteral("/home/ada/Library/Logs/DiagnosticReports/very-long-report-name.ips");
    });
    CleaningSection* view = section();
    ASSERT_EQ(view->cards().size(), 8);
    EXPECT_TRUE(view->progressPanel()->isVisible());
    EXPECT_TRUE(view->isSpinning());
    EXPECT_TRUE(view->progressPanel()->processingText().endsWith("] 37%"));
    EXPECT_EQ(view->queue()->lines().size(), 7); // the archives are not selected
    EXPECT_EQ(view->queue()->lines()[1], "  > Logs utilisateur [En cours]");
    EXPECT_EQ(view->logTail()->lines().size(), 18);
    for (RetroButton* button :
         {view->analyseButton(), view->cleanAllButton(), view->selectAllButton(), view->recommendedButton()})
        EXPECT_FALSE(button->isEnabled()) << button->label().toStdString();
    for (CleaningZoneCard* card : view->cards()) {
        EXPECT_FALSE(card->toggleButton()->isEnabled());
        EXPECT_FALSE(card->cleanButton()->isEnabled());
    }
    // The label names what a click would do, not the present state: the archives are unselected
    // here, so it offers to tick them.
    EXPECT_EQ(view->cards()[6]->toggleButton()->label(), "Cocher");

    EXPECT_TRUE(saveScreenshot(window, QStringLiteral("cleaning-zones")));
}

// Follows the full round trip: a click changes the record, flush() carries the change back, then
// the buttons are read. Starting from an empty selection makes the state of the clean-all button
// depend on the clicks alone.
TEST_F(CleaningSectionViewTest, ButtonsChangeTheSelectionWhenIdle) {
    seed([](CleaningState& state) {
        state.cleaningTargets = fixtureZones();
        state.cleaningSelectedKinds = {};
    });
    CleaningSection* view = section();
    EXPECT_FALSE(view->cleanAllButton()->isEnabled());
    EXPECT_TRUE(view->selectAllButton()->isEnabled());
    EXPECT_FALSE(view->progressPanel()->isVisible());
    EXPECT_FALSE(view->isSpinning());
    view->selectAllButton()->click();
    flush();
    EXPECT_EQ(record.cleaning().cleaningSelectedKinds.size(), 8u);
    EXPECT_TRUE(view->cleanAllButton()->isEnabled());
    EXPECT_EQ(view->cards()[6]->toggleButton()->label(), "Décocher");
    // The archives are selected by now, so this click takes them out again. The check below reads
    // the record rather than the label, to prove that the change arrived there.
    view->cards()[6]->toggleButton()->click();
    flush();
    EXPECT_FALSE(record.cleaning().cleaningSelectedKinds.contains(CleaningTargetKind::xcodeArchives));
    // Cards 0 and 4 are both still selected, so the measured size alone makes the difference
    // between them.
    EXPECT_TRUE(view->cards()[0]->cleanButton()->isEnabled());
    EXPECT_FALSE(view->cards()[4]->cleanButton()->isEnabled()); // measured at 0

    window.resize(1280, 2400);
    flush();
    EXPECT_TRUE(saveScreenshot(window, QStringLiteral("cleaning-idle")));
}

TEST_F(CleaningSectionViewTest, APathTooLongForOneLineShowsOnTwoCutInItsMiddle) {
    seed([](CleaningState& state) { state.cleaningTargets = fixtureZones(); });
    flush(); // lays the cards out at their width, one level of widgets at a time
    const QList<CleaningZoneCard*> cards = section()->cards();
    ASSERT_EQ(cards.size(), 8);
    RetroText* path = nullptr;
    // A card holds several text lines, and the path's is recognised by its prefix. If that prefix
    // changes, path stays null and the assertion below stops the test.
    for (RetroText* line : cards[7]->findChildren<RetroText*>()) {
        if (line->text().startsWith(QStringLiteral("  CHEMIN: ")))
            path = line;
    }
    ASSERT_NE(path, nullptr);
    const QStringList shown = path->shownLines();
    ASSERT_EQ(shown.size(), 2);
    // Spaces are taken out of both sides, since breaking a line can move or drop them. The other
    // characters must all be there in order, so nothing is cut at full width.
    EXPECT_EQ(shown.join(QString()).remove(QLatin1Char(' ')), path->text().remove(QLatin1Char(' ')));
    // Narrower, what does not fit is cut in its middle: the end of the path still shows.
    const QStringList narrow = path->shownLines(path->width() / 2);
    ASSERT_EQ(narrow.size(), 2);
    EXPECT_TRUE(narrow[1].contains(QChar(0x2026))) << narrow.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(narrow[1].endsWith(QStringLiteral("SimDevice.0F1E2D3C")));
    // Both lines are given room, not drawn over the note below.
    EXPECT_GE(path->height(), path->heightForWidth(path->width()));
}

TEST_F(CleaningSectionViewTest, TheLogScrollsUnderTheWheelDownToTheEndOfTheLastZone) {
    window.resize(window.minimumSize()); // the smallest window: the page scrolls as well
    QStringList log;
    // Each zone adds three entries, which makes 21. The tail of 18 therefore starts at index 3,
    // and the first zone's entries drop out.
    for (const CleaningTarget& zone : fixtureZones().first(7)) {
        log << QStringLiteral(">>> SECTION: ") + zone.title << QStringLiteral("  ✓ ") + zone.path.section('/', -1);
        log << QStringLiteral("<<< FIN: ") + zone.title + QStringLiteral(" | suppr: 1 | échecs: 0");
    }
    seed([&log](CleaningState& state) {
        state.cleaningTargets = fixtureZones();
        state.cleaningSelectedKinds = CleaningTargetKinds::selectedAtStart();
        state.cleaningDeletedFilesLog = log;
    });
    flush(); // lays the section out at the window's width, one level of widgets at a time
    CleaningSection* view = section();
    ASSERT_EQ(view->logTail()->lines(), log.mid(log.size() - 18));
    QScrollArea* scroll = view->logTail()->scrollArea();
    ASSERT_NE(scroll, nullptr);
    QScrollBar* bar = scroll->verticalScrollBar();
    EXPECT_EQ(view->logTail()->height(), 140);
    EXPECT_GT(scroll->widget()->height(), scroll->viewport()->height());
    EXPECT_GT(bar->maximum(), 0);
    EXPECT_TRUE(bar->isVisible());

    // Over the log the wheel moves the log, not the page, until the log's end shows.
    QScrollBar* page = window.findChild<MainPanel*>()->scrollArea()->verticalScrollBar();
    // If the page had no room to scroll, its unchanged value further down would prove nothing.
    ASSERT_GT(page->maximum(), 0);
    const int pageAt = page->value();
    wheelDown(scroll->viewport());
    EXPECT_GT(bar->value(), 0);
    EXPECT_EQ(page->value(), pageAt);
    // The bar is looked at before each notch, so none is sent once the end is reached, when it
    // could pass on to the page. The limit of 40 turns a stuck bar into a failed comparison
    // instead of an endless loop.
    for (int notch = 0; notch < 40 && bar->value() < bar->maximum(); ++notch)
        wheelDown(scroll->viewport());
    EXPECT_EQ(bar->value(), bar->maximum());
    EXPECT_EQ(page->value(), pageAt);
    QCoreApplication::processEvents();

    RetroText* last = nullptr;
    for (RetroText* line : scroll->widget()->findChildren<RetroText*>()) {
        if (line->isVisible() && line->text() == log.last())
            last = line;
    }
    ASSERT_NE(last, nullptr);
    // In the viewport's coordinates the scroll offset is already counted. contains() wants the
    // whole rectangle, so a last line half hidden at the bottom edge fails.
    const QRect shown(last->mapTo(scroll->viewport(), QPoint(0, 0)), last->size());
    EXPECT_TRUE(scroll->viewport()->rect().contains(shown))
        << shown.y() << "+" << shown.height() << " in " << scroll->viewport()->height();
    // Lying inside the viewport is not enough: a line shortened to fit its width would differ
    // here.
    EXPECT_EQ(last->drawnText(), log.last());
    EXPECT_TRUE(saveScreenshot(window, QStringLiteral("cleaning-log-end")));
}

} // namespace
