/*
 * Runs both trimming functions of TextBlanks over one table, so the rows show where the two
 * differ.
 */
#include "platform/TextBlanks.h"

#include <gtest/gtest.h>

TEST(TextBlanks, TrimsBlanksButNeverLineBreaks) {
    const struct {
        // U+00A0 and U+3000 are blanks for trimBlanks alone; a line feed or carriage return at
        // either end survives both, as do spaces inside the text.
        QString given, blanks, spacesAndTabs;
    } cases[] = {
        {QStringLiteral(" \tword \t"), QStringLiteral("word"), QStringLiteral("word")},
        {QStringLiteral("\u00a0word\u3000"), QStringLiteral("word"), QStringLiteral("\u00a0word\u3000")},
        {QStringLiteral("\nword\r"), QStringLiteral("\nword\r"), QStringLiteral("\nword\r")},
        {QStringLiteral("two  words"), QStringLiteral("two  words"), QStringLiteral("two  words")},
        {QStringLiteral(" \t "), QString(), QString()},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TextBlanks::trimBlanks(c.given), c.blanks) << c.given.toStdString();
        EXPECT_EQ(TextBlanks::trimSpacesAndTabs(c.given), c.spacesAndTabs) << c.given.toStdString();
    }
}
