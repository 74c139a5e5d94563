/*
 * Checks two small pure text helpers, a progress bar and a time-driven spinner, at their rounding
 * and range limits.
 */
#include "app/ContentView.h"

#include <QTimeZone>

#include <gtest/gtest.h>

TEST(AsciiBar, RoundsHalvesAwayFromZeroAndClamps) {
    struct Case {
        qint64 width;
        double progress;
        const char* expected;
    };
    // A quarter of 10 is 2.5 and draws 3 marks. NaN fills the bar, and a negative width gives no
    // text.
    const Case cases[] = {
        {10, 0.25, "###-------"},   {3, 0.5, "##-"}, {4, -0.5, "----"}, {4, 1.7, "####"}, {0, 0.5, ""},
        {5, std::nan(""), "#####"}, {-3, 0.5, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ContentView::asciiBar(c.width, c.progress), QString::fromLatin1(c.expected))
            << c.width << " " << c.progress;
    EXPECT_EQ(ContentView::asciiBar(44, 0), QString(44, QLatin1Char('-')));
}

TEST(SpinnerGlyph, AdvancesTenTimesASecondFromTheReferenceDate) {
    const QDateTime reference(QDate(2001, 1, 1), QTime(0, 0), QTimeZone::utc());
    const char* expected[] = {"|", "/", "-", "\\", "|"};
    for (int step = 0; step < 5; ++step)
        EXPECT_EQ(ContentView::spinnerGlyph(reference.addMSecs(step * 100)), QString::fromLatin1(expected[step]));
    // One step before the reference mirrors step 1 and does not wrap to the backslash.
    EXPECT_EQ(ContentView::spinnerGlyph(reference.addMSecs(-100)), QStringLiteral("/"));
}
