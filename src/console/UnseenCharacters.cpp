/*
 * Decides whether a character shows, from its Unicode category first and from a table of ranges
 * for those whose category does not tell. `isMark` is the narrower test, and whatever passes it
 * passes `isUnseen` too.
 */
#include "console/UnseenCharacters.h"

#include <QChar>

#include <algorithm>
#include <iterator>
#include <utility>

namespace {

// Unicode's default-ignorable code points, assigned or not, and the Braille blank: characters that draw as nothing
// although some of them are letters or symbols (the Hangul fillers). Sorted, bounds included.
constexpr std::pair<char32_t, char32_t> drawnAsNothing[] = {
    {0x00AD, 0x00AD}, {0x034F, 0x034F}, {0x061C, 0x061C}, {0x115F, 0x1160},   {0x17B4, 0x17B5},   {0x180B, 0x180F},
    {0x200B, 0x200F}, {0x202A, 0x202E}, {0x2060, 0x206F}, {0x2800, 0x2800},   {0x3164, 0x3164},   {0xFE00, 0xFE0F},
    {0xFEFF, 0xFEFF}, {0xFFA0, 0xFFA0}, {0xFFF0, 0xFFF8}, {0x1BCA0, 0x1BCA3}, {0x1D173, 0x1D17A}, {0xE0000, 0xE0FFF},
};

bool drawsAsNothing(char32_t c) {
    // Finds the first range that starts after the character, so only the range before it can hold
    // it. This needs the table sorted and without overlaps. For 0x1160 the search stops at 0x17B4
    // and the range before, 0x115F to 0x1160, matches; 0x1161 lies past its end.
    const auto after = std::upper_bound(std::begin(drawnAsNothing), std::end(drawnAsNothing), c,
                                        [](char32_t value, const auto& range) { return value < range.first; });
    return after != std::begin(drawnAsNothing) && c <= std::prev(after)->second;
}

} // namespace

bool UnseenCharacters::isMark(char32_t c) {
    const QChar::Category category = QChar::category(c);
    return category == QChar::Mark_NonSpacing || category == QChar::Mark_SpacingCombining ||
           category == QChar::Mark_Enclosing;
}

bool UnseenCharacters::isUnseen(char32_t c) {
    switch (QChar::category(c)) {
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
    case QChar::Other_Format:
    case QChar::Other_Control:
    case QChar::Separator_Space:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return true;
    default:
        // A Hangul filler counts as a letter, so only the table catches it.
        return QChar::isSpace(c) || drawsAsNothing(c);
    }
}
