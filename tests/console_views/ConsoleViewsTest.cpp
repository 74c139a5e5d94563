/*
 * Shows the real main window on fake platform services and checks the console's views: the
 * full-window rain, the format prank, the rain in the left column and the wrapped command history.
 * Tests change the record by a command or by writing its state directly, flush so the widgets
 * follow, then look at the widgets or at pixels of a grabbed picture. State written directly has
 * to be marked as changed before the flush.
 */
#include "app/ContentView.h"
#include "console/views/ConsoleOverlays.h"
#include "console/views/MatrixGlyphRainPanel.h"
#include "shell/CommandLineBox.h"
#include "shell/LeftColumn.h"
#include "shell/MainWindow.h"
#include "support/ChangeFlush.h"
#include "support/RecordTestAccess.h"
#include "support/RetroFont.h"
#include "support/Screenshot.h"
#include "support/SectionFixture.h"
#include "support/TestPlatform.h"
#include "updates/AppUpdateController.h"

#include <QFontDatabase>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

namespace {

class ConsoleViewsTest : public WindowFixture {
protected:
    ConsoleViewsTest()
        : WindowFixture([](TestPlatform& fakes) {
              fakes.layout.formatPanicFlashStep = std::chrono::milliseconds(60000); // the prank holds still
          }) {
        // The tests look at fixed places in the picture, such as the area from 300, 200 to 900,
        // 600, so the window size is part of what they rely on.
        window.resize(1280, 820);
        window.show();
        flush();
        // The first refreshes of the window run their course, so the rain starts still.
        waitUntil([this] { return record.activeBackgroundTaskCount() == 0; });
        flush();
    }

    // Returns the same picture it saves, so a failed pixel check can be compared with the
    // screenshot.
    QImage shoot(const QString& name) {
        const QImage image = window.grab().toImage();
        saveScreenshot(image, name);
        return image;
    }
};

// Pixels of the picture whose green stands out.
int greenPixels(const QImage& image, const QRect& area) {
    int count = 0;
    // Looks at every second pixel both ways, so a 600 x 400 area gives 300 * 200 = 60000 samples.
    // Only the green channel is read, so white or light grey would count too.
    for (int y = area.top(); y <= area.bottom(); y += 2)
        for (int x = area.left(); x <= area.right(); x += 2)
            count += image.pixelColor(x, y).green() > 120;
    return count;
}

// The line without the blanks it ends with, which take no room at the wrap.
QString withoutTrailingBlanks(QString line) {
    // The wrap may leave a blank hanging past the edge of the box, which would make a line that
    // fits measure too wide.
    while (!line.isEmpty() && line.back().isSpace())
        line.chop(1);
    return line;
}

} // namespace

TEST_F(ConsoleViewsTest, MatrixCoversTheWindowAndTheFieldKeepsTheKeyboard) {
    auto* overlay = find<MatrixFullscreenOverlay>();
    ASSERT_NE(overlay, nullptr);
    EXPECT_FALSE(overlay->isVisible());
    // The field in the left column lies under the overlay but has to keep the focus, as typing the
    // command again is how this test closes the rain.
    QLineEdit* field = find<LeftColumn>()->commandField()->lineEdit();
    record.setCliInput(QStringLiteral("matrix"));
    record.submitCLIInput();
    flush();
    ASSERT_TRUE(overlay->isVisible());
    // Both rectangles are in the parent's coordinates, so equality means the parent is covered
    // whole.
    EXPECT_EQ(overlay->geometry(), overlay->parentWidget()->rect());
    EXPECT_EQ(overlay->focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(window.focusWidget(), field);
    EXPECT_TRUE(overlay->panel()->isActive());
    // Nothing runs: the last command lines fall.
    EXPECT_EQ(overlay->panel()->telemetryLines(), record.console().cliHistory);

    // A fixed instant stops the animation, so the picture does not depend on when the test runs.
    overlay->panel()->setFrozenTime(QDateTime(QDate(2026, 12, 17), QTime(12, 0), Qt::UTC).toMSecsSinceEpoch());
    flush();
    const QImage image = shoot(QStringLiteral("console-matrix"));
    EXPECT_GT(greenPixels(image, QRect(300, 200, 600, 400)), 200); // rain where the sections were

    // Typed again in the field, the command closes it.
    QTest::keyClicks(field, QStringLiteral("matrix"));
    // Real key events this time, which shows that the keyboard still reaches the field while the
    // rain covers it.
    QTest::keyClick(field, Qt::Key_Return);
    flush();
    // The widget and the state behind it are checked apart, as one could change without the other.
    EXPECT_FALSE(overlay->isVisible());
    EXPECT_FALSE(record.console().cliMatrixFullscreen);
}

// The fixture's flash step of 60000 ms keeps the timer from moving the prank on, so the test sets
// each phase by hand.
TEST_F(ConsoleViewsTest, PrankShowsTheCountdownThenTheReveal) {
    auto* overlay = find<FormatPanicOverlay>();
    ASSERT_NE(overlay, nullptr);
    record.runCLICommand(QStringLiteral("format"));
    flush();
    ASSERT_TRUE(overlay->isVisible());
    RecordTestAccess::console(record).formatPanicFlashOn = true; // the bright phase of the flash
    // Writing the field does not tell the views; this mark does, and the flush lets them redraw.
    RecordTestAccess::markChanged(record, StateArea::console);
    flush();
    const QImage countdown = shoot(QStringLiteral("console-format-countdown"));
    // A point 40 pixels in from the overlay's top right corner, mapped to the window because the
    // picture is of the whole window.
    const QPoint panel = overlay->mapTo(&window, QPoint(overlay->width() - 40, 40));
    const QColor bright = countdown.pixelColor(panel);
    EXPECT_GT(bright.red(), 150);
    EXPECT_LT(bright.green(), 100);

    RecordTestAccess::console(record).isFormatPanicRevealSafe = true;
    RecordTestAccess::console(record).formatPanicFlashOn = false;
    RecordTestAccess::markChanged(record, StateArea::console);
    flush();
    const QImage revealed = shoot(QStringLiteral("console-format-reveal"));
    // Compared with the bright phase rather than a fixed colour: if red was 200 there, it must now
    // be below 140.
    EXPECT_LT(revealed.pixelColor(panel).red(), bright.red() - 60); // the dim phase
}

// The rain is opened first and the prank second, the order in which the newcomer could end up on
// top.
TEST_F(ConsoleViewsTest, TheRainStaysAboveAPrankThatStartsUnderIt) {
    auto* rain = find<MatrixFullscreenOverlay>();
    auto* prank = find<FormatPanicOverlay>();
    record.runCLICommand(QStringLiteral("matrix"));
    flush();
    record.runCLICommand(QStringLiteral("format"));
    RecordTestAccess::console(record).formatPanicFlashOn = true; // the bright phase would show through
    RecordTestAccess::markChanged(record, StateArea::console);
    flush();
    ASSERT_TRUE(rain->isVisible());
    ASSERT_TRUE(prank->isVisible());
    // Qt draws sibling widgets in the order of this list, so a higher index means nearer to the
    // viewer.
    const QObjectList layers = rain->parentWidget()->children(); // the last one is drawn on top
    EXPECT_GT(layers.indexOf(rain), layers.indexOf(prank));
    const QImage image = shoot(QStringLiteral("console-matrix-over-format"));
    const QPoint corner = prank->mapTo(&window, QPoint(prank->width() - 40, prank->height() - 40));
    // The prank test expects red above 150 in the bright phase, so a value under 100 means the
    // flash is hidden.
    EXPECT_LT(image.pixelColor(corner).red(), 100) << "no red flash through the rain";
}

TEST_F(ConsoleViewsTest, LeftColumnRainsOnlyWhileWorkRuns) {
    auto* rain = find<MatrixGlyphRainPanel>(QStringLiteral("liveGlyphRain"));
    ASSERT_NE(rain, nullptr);
    // A log entry alone is not running work, so the panel must stay still and without lines.
    record.appendSystemLog(QStringLiteral("APPS: inventaire"));
    flush();
    EXPECT_FALSE(rain->isActive());
    EXPECT_TRUE(rain->telemetryLines().isEmpty());

    // Setting the flag stands in for a running check, without starting one.
    RecordTestAccess::updates(record).isCheckingUpdates = true;
    RecordTestAccess::updates(record).lastUpdateCheckSummary = QStringLiteral("Analyse des plateformes en cours...");
    RecordTestAccess::markChanged(record, StateArea::updates);
    flush();
    EXPECT_TRUE(rain->isActive());
    ASSERT_FALSE(rain->telemetryLines().isEmpty());
    // The line is a fixed tag followed by the summary set above.
    EXPECT_EQ(rain->telemetryLines().first(), QStringLiteral("UPDATE_SCAN: Analyse des plateformes en cours..."));
    rain->setFrozenTime(QDateTime(QDate(2026, 12, 17), QTime(12, 0), Qt::UTC).toMSecsSinceEpoch());
    flush();
    shoot(QStringLiteral("console-left-rain"));
}

// Each case replaces the whole history, then compares the lines shown with the entries they came
// from.
TEST_F(ConsoleViewsTest, HistoryWrapsEveryEntryAtTheBoxWidth) {
    const QString help = QStringLiteral("CMD: help | clean | ping | matrix | eliza");
    QStringList many;
    for (int i = 0; i < 30; ++i)
        many.append(QStringLiteral("> commande numéro %1 un peu longue pour la boîte").arg(i));
    const struct {
        const char* name;
        QStringList entries;
    } cases[] = {
        {"help and a reply",
         {help, QStringLiteral("ELIZA: Pourquoi dis-tu que tu te sens fatigué aujourd'hui, au juste ?")}},
        {"a word wider than the box among short lines",
         {QStringLiteral("> ping"),
          QStringLiteral("ELIZA: Tu dis /home/quelquun/un_chemin_sans_aucun_blanc_qui_ne_finit_plus_jamais.txt ?"),
          help}},
        {"a reply on two lines", {QStringLiteral("ELIZA: première ligne\nseconde ligne")}},
        {"more lines than the box shows", many},
    };
    auto* box = find<CommandHistoryBox>();
    ASSERT_NE(box, nullptr);
    QScrollArea* scroll = box->scrollArea();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RecordTestAccess::console(record).cliHistory = c.entries;
        RecordTestAccess::markChanged(record, StateArea::console);
        flush();
        QScrollBar* bar = scroll->verticalScrollBar();
        // Scrolling to the end may come after the flush, hence the wait. A history that fits has a
        // maximum of 0 and passes at once.
        ASSERT_TRUE(waitUntil([bar] { return bar->value() == bar->maximum(); })) << "the last line is in view";

        // Read after the wait, since a scroll bar that appears can narrow the viewport.
        const int width = scroll->viewport()->width();
        const QFontMetrics metrics(scroll->widget()->font());
        const QStringList lines = box->shownLines();
        // A content widget wider than the viewport would push text out of sight sideways.
        EXPECT_LE(scroll->widget()->width(), width);
        EXPECT_GE(scroll->widget()->height(), lines.size() * metrics.lineSpacing()) << "no line hidden below";
        // Shown lines are glued together until they equal the current entry, then the next entry
        // starts from nothing. The two-line reply, for example, is complete when its two lines
        // joined equal the entry without its line break. If a line held the end of one entry and
        // the start of the next, the match would fail and the count would stop short.
        qsizetype entry = 0;
        QString pending;
        for (const QString& line : lines) {
            // This is also what forces the long path to be broken inside the word, as it has no
            // blank to wrap at.
            EXPECT_LE(metrics.horizontalAdvance(withoutTrailingBlanks(line)), width) << line.toStdString();
            pending += line;
            if (entry < c.entries.size() && pending == QString(c.entries[entry]).remove(QLatin1Char('\n'))) {
                ++entry;
                pending.clear();
            }
        }
        EXPECT_EQ(entry, c.entries.size()) << "every entry whole, each from the start of a line";
        // Text left over here would be a line that belongs to no entry.
        EXPECT_TRUE(pending.isEmpty());
        // The case name becomes the picture's name, with hyphens for blanks.
        saveScreenshot(*box, QStringLiteral("console-history-%1").arg(QString::fromUtf8(c.name).replace(' ', '-')));
    }
}
