/*
 * Computes the falling glyphs as plain data and paints nothing itself. `pool` settles which
 * characters may fall, and `frame` hashes them into positioned cells for one size and one time,
 * laid out column by column from the head of each trail upwards.
 */
#include "console/GlyphRain.h"

#include <algorithm>
#include <cmath>

std::vector<char32_t> GlyphRain::glyphSet() {
    std::vector<char32_t> glyphs = digitGlyphs();
    glyphs.insert(glyphs.end(),
                  {U'\U00013000', U'\U00013080', U'\U000131A3', U'\U000131CC', U'\U000133CF', U'\U000132F9'});
    return glyphs;
}

std::vector<char32_t> GlyphRain::digitGlyphs() {
    return {U'0', U'1', U'2', U'3', U'4', U'5', U'6', U'7', U'8', U'9'};
}

std::vector<char32_t> GlyphRain::pool(const QStringList& lines, const std::vector<char32_t>& glyphs) {
    if (lines.isEmpty())
        return glyphs;
    // `toUcs4` yields whole code points, so a surrogate pair stays one entry. Repeats are kept, so
    // a frequent character falls more often.
    const QList<uint> characters = lines.join(QStringLiteral("   |   ")).toUcs4();
    return std::vector<char32_t>(characters.begin(), characters.end());
}

double GlyphRain::referenceSeconds(qint64 unixMilliseconds) {
    constexpr qint64 referenceUnixSeconds = 978307200;
    return double(unixMilliseconds) / 1000.0 - double(referenceUnixSeconds);
}

int GlyphRain::columnCount(double width) {
    // A width of 1000 gives 83 columns; a width of 50 would give 4 and is raised to 8.
    return std::max(8, int(std::floor(width / columnWidth)));
}

std::vector<GlyphRain::Cell> GlyphRain::frame(QSizeF size, double t, const std::vector<char32_t>& pool,
                                              const std::vector<char32_t>& glyphs) {
    std::vector<Cell> cells;
    if (pool.empty() && glyphs.empty())
        return cells;
    const int columns = columnCount(size.width());
    const int rows = int(std::floor(size.height() / rowHeight)) + 2;
    // The step through a signed integer keeps a negative time defined, which a direct cast to
    // unsigned would not.
    const auto t10 = std::uint64_t(std::int64_t(std::floor(10 * t)));
    const auto t12 = std::uint64_t(std::int64_t(std::floor(12 * t)));
    const double pulse = ((std::sin(8 * t) * 0.5 + 0.5) * 0.4 + 0.6) * 0.28;
    const std::uint64_t n = pool.size();
    cells.reserve(std::size_t(columns) * std::size_t(rows));
    for (std::uint64_t c = 0; c < std::uint64_t(columns); ++c) {
        const std::uint64_t cp = c * 73856093ULL;
        const std::uint64_t b = (c + t12) * 73856093ULL;
        const double speed = double(mix(cp ^ 212846293ULL) % 60 + 35);
        const double offset = double(mix(cp ^ 367643597ULL) % 700);
        const double x = columnWidth * (double(c) + 0.5);
        for (std::uint64_t r = 0; r < std::uint64_t(rows); ++r) {
            const std::uint64_t a = (r + t10) * 19349663ULL;
            // Row 0 leads and each later row sits 14 higher. Once the sum is positive, a height of
            // 600 keeps y from -10 to just under 610, so the wrap happens outside the picture.
            const double y = std::fmod(t * speed + offset - rowHeight * double(r), size.height() + 20) - 10;
            const char32_t glyph = n == 0 ? glyphs.front() : pool[mix(a ^ b) % n];
            const double highlight = mix(((97 * r + t12) * 19349663ULL) ^ cp) % 100 < 8 ? 0.45 : 0.0;
            const double depth = 1.0 - double(r) / double(rows);
            const double fade = std::max(0.08, depth * (0.28 + 0.22 * double(mix(a ^ cp) % 100) / 100.0));
            // The parts can reach about 0.45 + 0.28 + 0.50 = 1.23, hence the cap.
            cells.push_back(Cell{x, y, glyph, std::min(0.98, highlight + pulse + fade)});
        }
    }
    return cells;
}
