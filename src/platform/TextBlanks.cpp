/*
 * Trims both ends of a text through one shared helper that takes the blank test as a parameter;
 * the two public trims differ only in that test.
 */
#include "platform/TextBlanks.h"

namespace {

template <typename IsBlank> QString trimmedBy(QStringView text, IsBlank isBlank) {
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && isBlank(text[start]))
        ++start;
    // Stopping at start makes a text of blanks alone come out empty.
    while (end > start && isBlank(text[end - 1]))
        --end;
    return text.mid(start, end - start).toString();
}

} // namespace

bool TextBlanks::isBlank(QChar c) {
    return c == u'\t' || c.category() == QChar::Separator_Space;
}

QString TextBlanks::trimBlanks(QStringView text) {
    return trimmedBy(text, isBlank);
}

bool TextBlanks::isSpaceOrTab(QChar c) {
    return c == u' ' || c == u'\t';
}

QString TextBlanks::trimSpacesAndTabs(QStringView text) {
    return trimmedBy(text, isSpaceOrTab);
}
