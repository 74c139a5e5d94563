#pragma once

#include <QList>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

// The digital rain: every glyph's place, character and brightness come from a fixed hash of its column, its row
// and the time, so a frame needs no state and the same instant always draws the same picture.
namespace GlyphRain {

inline constexpr double columnWidth = 12;
inline constexpr double rowHeight = 14;

// MurmurHash3's 64-bit finalizer.
constexpr std::uint64_t mix(std::uint64_t k) {
    k ^= k >> 33;
    k *= 0xff51afd7ed558ccdULL;
    k ^= k >> 33;
    k *= 0xc4ceb9fe1a85ec53ULL;
    k ^= k >> 33;
    return k;
}

// The sixteen glyphs: the digits, then six Egyptian hieroglyphs.
std::vector<char32_t> glyphSet();
// The same without the hieroglyphs, for a machine with no font that draws them.
std::vector<char32_t> digitGlyphs();

// The characters that fall: the lines joined with "   |   ", or the glyphs when there are no lines.
std::vector<char32_t> pool(const QStringList& lines, const std::vector<char32_t>& glyphs);

// Seconds since 1 January 2001 00:00 UTC.
double referenceSeconds(qint64 unixMilliseconds);

struct Cell {
    double x = 0; // centre
    double y = 0;
    char32_t glyph = 0;
    double opacity = 0;
};

int columnCount(double width);
// One frame, in drawing order (later cells over earlier ones).
std::vector<Cell> frame(QSizeF size, double t, const std::vector<char32_t>& pool, const std::vector<char32_t>& glyphs);

} // namespace GlyphRain
