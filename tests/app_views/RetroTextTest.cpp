/*
 * Checks how RetroText turns a string into the lines it shows, when it reads a text source again,
 * and which clicks count as a tap. The line helper lays a text out at a given width; shownLines
 * then gives the displayed form while text keeps the original. The refresh tests bind lambdas to
 * local variables, change the variables and call refreshTree, which has the conditions and sources
 * read again. What is hidden by a condition is skipped until it shows.
 */
#include "app/views/RetroText.h"
#include "app/views/WidgetConditions.h"
#include "app/ContentView.h"
#include "support/RetroFont.h"
#include "support/TestPlatform.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QTest>

#include <gtest/gtest.h>

namespace {

class RetroTextTest : public ::testing::Test {
protected:
    // Runs once before the suite's first test, so the lines are measured with this font loaded.
    static void SetUpTestSuite() { loadRetroFont(); }

    // A line of `text` laid out at `width`.
    std::unique_ptr<RetroText> line(const QString& text, int width, int maxLines = 1) {
        auto made = std::make_unique<RetroText>(record, 18.2);
        made->setText(text);
        // Zero means no limit: the wrapping test gets three lines with it.
        made->setMaxLines(maxLines);
        // Last, because the height for a width depends on the text and on the line limit set
        // above.
        made->resize(width, made->heightForWidth(width));
        return made;
    }

    // How wide `count` characters of the line's font are.
    static int columns(const RetroText& line, int count) {
        return QFontMetrics(line.font()).horizontalAdvance(QString(count, QLatin1Char('M')));
    }

    TestPlatform platform;
    ContentView record{platform.platform()};
};

TEST_F(RetroTextTest, OneLineReadsControlCharactersAsBlanksAndShortensWhatDoesNotFit) {
    auto shown = line(QStringLiteral("a\nb\tc"), 400);
    EXPECT_EQ(shown->shownLines(), QStringList{QStringLiteral("a b c")});
    EXPECT_EQ(shown->text(), QStringLiteral("a\nb\tc")); // the text itself is kept as given

    // Eighty characters at this size are wider than 200, so the line has to be cut; the ellipsis
    // counts towards the width checked below.
    auto cut = line(QString(80, QLatin1Char('x')), 200);
    ASSERT_EQ(cut->shownLines().size(), 1);
    EXPECT_TRUE(cut->shownLines().front().endsWith(QChar(0x2026)));
    EXPECT_LE(QFontMetrics(cut->font()).horizontalAdvance(cut->shownLines().front()), 200);
}

TEST(RetroTextOneLineTest, EveryLineBreakingCharacterReadsAsABlank) {
    struct Case {
        const char* name;
        QString text;
        QString expected;
    };
    // Each character is replaced one for one and runs are not merged, so "\r\n" gives two blanks.
    // Of the escape sequence only the escape character goes, its "[0m" stays, and markup and the
    // no-break space are left as they are.
    const Case cases[] = {
        {"carriage return", QStringLiteral("a\r\nb"), QStringLiteral("a  b")},
        {"vertical tab and form feed", QStringLiteral("a\vb\fc"), QStringLiteral("a b c")},
        {"escape", QStringLiteral("a\x1b[0mb"), QStringLiteral("a [0mb")},
        {"line separator", QStringLiteral("a") + QChar(QChar::LineSeparator) + QStringLiteral("b"),
         QStringLiteral("a b")},
        {"paragraph separator", QStringLiteral("a") + QChar(QChar::ParagraphSeparator) + QStringLiteral("b"),
         QStringLiteral("a b")},
        {"next line", QStringLiteral("a") + QChar(0x85) + QStringLiteral("b"), QStringLiteral("a b")},
        {"printable text kept", QStringLiteral("é <b>ü</b> & \u00a0x"), QStringLiteral("é <b>ü</b> & \u00a0x")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RetroText::onOneLine(c.text), c.expected) << c.name;
}

TEST_F(RetroTextTest, WrappedLinesBreakAtWordsKeepLineFeedsAndStopAtTheirLimit) {
    auto sized = line(QStringLiteral("x"), 100);
    // Twelve columns hold "gamma delta" with its 11 characters but not "alpha beta gamma" with 16,
    // hence the breaks expected below.
    const int width = columns(*sized, 12);

    auto words = line(QStringLiteral("alpha beta gamma delta epsilon"), width, 0);
    EXPECT_EQ(words->shownLines(), (QStringList{"alpha beta", "gamma delta", "epsilon"}));
    // Three lines: the first takes the font's height, and the two after it add one line spacing
    // each.
    EXPECT_EQ(words->heightForWidth(width),
              QFontMetrics(words->font()).height() + 2 * QFontMetrics(words->font()).lineSpacing());

    auto breaks = line(QStringLiteral("one\ntwo"), width, 0);
    EXPECT_EQ(breaks->shownLines(), (QStringList{"one", "two"}));

    // A path longer than the lines allowed: its start on the first line, its end on the last.
    const QString path = QStringLiteral("/Users/someone/Library/Caches/com.example.app/blobs/0123456789/end.bin");
    auto limited = line(path, width, 2);
    limited->setElideMode(Qt::ElideMiddle);
    const QStringList shown = limited->shownLines(width);
    ASSERT_EQ(shown.size(), 2);
    // The first line must be an untouched start of the path; the ellipsis belongs to the last line
    // allowed.
    EXPECT_TRUE(path.startsWith(shown[0]));
    EXPECT_TRUE(shown[1].endsWith(QStringLiteral(".bin"))) << shown[1].toStdString();
    EXPECT_TRUE(shown[1].contains(QChar(0x2026)));
}

TEST_F(RetroTextTest, ASourceIsReadAtEachRefreshAndAConditionHidesTheLineUntilItShowsAgain) {
    QString status = QStringLiteral("AU REPOS");
    bool shown = true;
    RetroText text(
        record, [&status] { return status; }, 18.2);
    showWhen(&text, [&shown] { return shown; });
    text.show();
    EXPECT_EQ(text.text(), QStringLiteral("AU REPOS"));

    status = QStringLiteral("SCAN EN COURS");
    refreshTree(&text);
    EXPECT_EQ(text.text(), QStringLiteral("SCAN EN COURS"));

    shown = false;
    // Changed together with the condition, so the old text found below proves that the source was
    // not read while hiding.
    status = QStringLiteral("FINI");
    refreshTree(&text);
    EXPECT_FALSE(text.isVisible());
    EXPECT_EQ(text.text(), QStringLiteral("SCAN EN COURS")); // a hidden line is read when it shows again

    shown = true;
    refreshTree(&text);
    EXPECT_TRUE(text.isVisible());
    EXPECT_EQ(text.text(), QStringLiteral("FINI"));
}

TEST_F(RetroTextTest, ConditionsOnAnyWidgetHideWhatIsUnderItAndDisableIt) {
    QWidget block;
    int reads = 0;
    auto* inner = new RetroText(
        record, [&reads] { return QString::number(++reads); }, 18.2, 0.9, &block);
    bool shown = true;
    bool enabled = false;
    showWhen(&block, [&shown] { return shown; });
    enableWhen(&block, [&enabled] { return enabled; });
    block.show();
    // The conditions already hold here without a refreshTree. Qt passes the disabled state down,
    // so inner is disabled through its parent.
    EXPECT_FALSE(block.isEnabled());
    EXPECT_FALSE(inner->isEnabled());

    enabled = true;
    refreshTree(&block);
    EXPECT_TRUE(inner->isEnabled());
    const int readsWhileShown = reads;

    shown = false;
    // Refreshed twice while hidden, so a read per refresh would raise the count by two.
    refreshTree(&block);
    refreshTree(&block);
    EXPECT_TRUE(block.isHidden());
    EXPECT_EQ(reads, readsWhileShown); // nothing under a hidden block is read

    shown = true;
    refreshTree(&block);
    EXPECT_TRUE(inner->isVisible());
    // Showing again costs exactly one read: becoming visible must not add a second to that of the
    // refresh.
    EXPECT_EQ(reads, readsWhileShown + 1);
}

TEST_F(RetroTextTest, ATapRunsOnlyForAClickReleasedOverTheLine) {
    auto tapped = line(QStringLiteral("DISQUE: /"), 300);
    int taps = 0;
    tapped->setTapAction([&taps] { ++taps; });
    tapped->show();
    QTest::mouseClick(tapped.get(), Qt::LeftButton);
    QTest::mouseClick(tapped.get(), Qt::RightButton);
    QTest::mouseRelease(tapped.get(), Qt::LeftButton, {}, QPoint(500, 5));
    EXPECT_EQ(taps, 1);
}

} // namespace
