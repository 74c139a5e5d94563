/*
 * Compares the French text from fileStyle with a table of byte counts, from zero up to the largest
 * unsigned value.
 */
#include "platform/ByteCountFormatter.h"

#include <gtest/gtest.h>

// The pairs around 1500 and 999,999 pin the rounding: 1499 stays at 1 Ko, and 999,999 moves up to
// 1 Mo.
TEST(ByteCountFormatter, DecimalUnitsInFrench) {
    const struct {
        quint64 bytes;
        const char* text;
    } cases[] = {
        {0, "Zéro Ko"},          {1, "1 octet"},
        {999, "999 octets"},     {1000, "1 Ko"},
        {1499, "1 Ko"},          {1500, "2 Ko"},
        {999499, "999 Ko"},      {999999, "1 Mo"},
        {1500000, "1,5 Mo"},     {2000000, "2 Mo"},
        {1234567890, "1,23 Go"}, {1073741824, "1,07 Go"},
        {5000000000000, "5 To"}, {18446744073709551615ull, "18,45 Eo"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ByteCountFormatter::fileStyle(c.bytes), QString::fromUtf8(c.text)) << c.bytes;
}
