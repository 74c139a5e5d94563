/*
 * Converts native path bytes to text and back, and checks that even bytes invalid as UTF-8 come
 * through unchanged.
 */
#include "platform/StoragePaths.h"

#include <gtest/gtest.h>

TEST(StoragePaths, InvalidUtf8BytesSurviveTheRoundTrip) {
    const QByteArray cases[] = {"plain",        "caf\xc3\xa9",           "bad\xff\xfe",  "\xc3", "over\xc0\xaflong",
                                "\xed\xa0\x80", "emoji\xf0\x9f\x98\x80", "mixed\xe2\x82"};
    for (const QByteArray& bytes : cases)
        EXPECT_EQ(StoragePaths::toNative(StoragePaths::fromNative(bytes)), bytes) << bytes.toHex().constData();
    // Distinct invalid bytes must not collapse into one shared replacement character.
    EXPECT_NE(StoragePaths::fromNative("bad\xff"), StoragePaths::fromNative("bad\xfe"));
    EXPECT_EQ(StoragePaths::fromNative("caf\xc3\xa9"), QStringLiteral("café"));
}
