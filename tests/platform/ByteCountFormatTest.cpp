/*
 * Compares the French text for byte counts with tables of expected values, once for signed and
 * once for unsigned arguments.
 */
#include "platform/ByteCountFormat.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

// Units step by 1000, with no decimals for Ko, at most one for Mo and at most two from Go upwards;
// trailing zeros are dropped. Halves round up, so 1500 gives 2 Ko and 1,250,000 gives 1,3 Mo.
// Rounding comes before the choice of unit: 999,500 would be 1000 Ko and therefore becomes 1 Mo.
TEST(ByteCountFormat, WritesFileSizesInDecimalUnits) {
    const std::pair<qint64, const char*> cases[] = {
        {0, "Zéro Ko"},
        {1, "1 octet"},
        {999, "999 octets"},
        {1000, "1 Ko"},
        {1499, "1 Ko"},
        {1500, "2 Ko"},
        {999'499, "999 Ko"},
        {999'500, "1 Mo"}, // the unit follows the rounded value
        {1'250'000, "1,3 Mo"},
        {2'000'000, "2 Mo"},
        {1'073'741'824, "1,07 Go"},
        {1'500'000'000, "1,5 Go"},
        {3'210'000'000'000, "3,21 To"},
        {std::numeric_limits<qint64>::max(), "9,22 Eo"},
        {-2'000, "-2 Ko"},
    };
    for (const auto& [bytes, text] : cases)
        EXPECT_EQ(ByteCountFormat::file(bytes).toStdString(), text) << bytes;
}

// The last value is beyond the range of qint64, so passing it through the signed form would turn
// it into -1.
TEST(ByteCountFormat, UnsignedCountsReachTheLargest) {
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
        EXPECT_EQ(ByteCountFormat::file(c.bytes), QString::fromUtf8(c.text)) << c.bytes;
}

} // namespace
