/*
 * Holds the glyph rain's arithmetic to fixed values, from the bit mixer and the character pool up
 * to whole frames and their clock. Size, time, pool and glyphs are passed in on each call, so the
 * frames are checked as plain lists of cells without a window.
 */
#include "console/GlyphRain.h"

#include <QDateTime>

#include <gtest/gtest.h>

// Zero maps to zero because the finalizer only shifts, xors and multiplies.
TEST(GlyphRain, MixIsMurmurHash3sFinalizer) {
    const std::pair<std::uint64_t, std::uint64_t> vectors[] = {
        {0, 0},
        {1, 0xb456bcfc34c2cb2cULL},
        {212846293, 0x0d06dd76a25d4deeULL},
        {0xffffffffffffffffULL, 0x64b5720b4b825f21ULL},
    };
    for (const auto& [in, out] : vectors)
        EXPECT_EQ(GlyphRain::mix(in), out) << in;
}

TEST(GlyphRain, PoolIsTheJoinedLinesOrTheGlyphs) {
    const std::vector<char32_t> glyphs = GlyphRain::glyphSet();
    // Stops the test here on a wrong size, as the lookups up to index 15 would read past the end.
    ASSERT_EQ(glyphs.size(), 16u);
    EXPECT_EQ(glyphs[0], U'0');
    EXPECT_EQ(glyphs[10], U'\U00013000');
    EXPECT_EQ(glyphs[15], U'\U000132F9');
    EXPECT_EQ(GlyphRain::pool({}, glyphs), glyphs);
    // Lines are joined with three blanks, a bar and three blanks, and the hieroglyph's surrogate
    // pair counts as one entry: 1 + 7 + 1 = 9.
    EXPECT_EQ(GlyphRain::pool({QStringLiteral("a"), QStringLiteral("𓀀")}, glyphs),
              std::vector<char32_t>({U'a', U' ', U' ', U' ', U'|', U' ', U' ', U' ', U'\U00013000'}));
    // One empty line is not the same as no lines: the pool stays empty instead of falling back to
    // the glyphs.
    EXPECT_TRUE(GlyphRain::pool({QString()}, glyphs).empty());
}

TEST(GlyphRain, FrameMatchesTheReferenceCells) {
    // Reference values computed apart from this code, for a 120 x 100 canvas at t = 1000.25 s.
    const std::vector<GlyphRain::Cell> cells =
        GlyphRain::frame(QSizeF(120, 100), 1000.25, GlyphRain::glyphSet(), GlyphRain::glyphSet());
    ASSERT_EQ(cells.size(), 10u * 9u); // 10 columns of 100 / 14 + 2 rows
    const struct {
        // Cells run column by column: with 9 rows, index 11 is column 1, row 2, at x = 1 * 12 + 6
        // = 18.
        std::size_t index;
        double x, y;
        char32_t glyph;
        double opacity;
    } expected[] = {
        {0, 6.0, 26.25, U'\U000133CF', 0.98},
        {11, 18.0, 23.5, U'\U00013000', 0.5792887365574718},
        {89, 114.0, 52.25, U'\U000131CC', 0.2840887365574718},
    };
    for (const auto& e : expected) {
        const GlyphRain::Cell& cell = cells.at(e.index);
        EXPECT_DOUBLE_EQ(cell.x, e.x) << e.index;
        EXPECT_NEAR(cell.y, e.y, 1e-6) << e.index;
        EXPECT_EQ(cell.glyph, e.glyph) << e.index;
        EXPECT_NEAR(cell.opacity, e.opacity, 1e-9) << e.index;
    }
}

TEST(GlyphRain, EdgeCasesOfTheFrame) {
    const std::vector<char32_t> glyphs = GlyphRain::glyphSet();
    // A column is 12 wide, but 60 / 12 = 5 is raised to 8.
    EXPECT_EQ(GlyphRain::columnCount(60), 8);
    EXPECT_EQ(GlyphRain::columnCount(1440), 120);
    EXPECT_EQ(GlyphRain::frame(QSizeF(1440, 900), 5, glyphs, glyphs).size(), 120u * 66u);

    // The same instant draws the same picture.
    const auto first = GlyphRain::frame(QSizeF(200, 150), 812345.678, glyphs, glyphs);
    // Compared exactly below, so nothing may carry over between calls.
    const auto second = GlyphRain::frame(QSizeF(200, 150), 812345.678, glyphs, glyphs);
    ASSERT_EQ(first.size(), second.size());
    for (std::size_t i = 0; i < first.size(); ++i) {
        EXPECT_EQ(first[i].glyph, second[i].glyph);
        EXPECT_EQ(first[i].y, second[i].y);
        EXPECT_EQ(first[i].opacity, second[i].opacity);
    }

    // An empty pool shows the first glyph everywhere; with no glyphs either nothing is drawn.
    for (const GlyphRain::Cell& cell : GlyphRain::frame(QSizeF(60, 40), 3.5, {}, glyphs))
        EXPECT_EQ(cell.glyph, U'0');
    EXPECT_TRUE(GlyphRain::frame(QSizeF(60, 40), 3.5, {}, {}).empty());

    // Cells may lie partly or wholly outside the 150 high canvas, from y = -30 to just under 160.
    for (const GlyphRain::Cell& cell : first) {
        EXPECT_GE(cell.opacity, 0.08);
        EXPECT_LE(cell.opacity, 0.98);
        EXPECT_GE(cell.y, -10 - 20);
        EXPECT_LT(cell.y, 150 + 10);
    }
}

TEST(GlyphRain, TimeCountsFromTheReferenceDate) {
    const qint64 reference = QDateTime(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC).toMSecsSinceEpoch();
    // Takes Unix milliseconds and gives seconds: 1500 ms past the date is 1.5.
    EXPECT_DOUBLE_EQ(GlyphRain::referenceSeconds(reference + 1500), 1.5);
}
