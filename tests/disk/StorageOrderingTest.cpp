/*
 * Checks how two large files are ordered for display and how the sort modes map to text.
 * largestFileOrdering takes its key and direction from the record's storage state and answers
 * whether the first file comes before the second. The other key breaks ties in the same direction.
 */
#include "app/ContentView.h"
#include "support/RecordTestAccess.h"
#include "support/TestPlatform.h"

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

namespace {
// The id is new on each call, so two hits with the same size and path still differ in id, and the
// ordering must not depend on it.
StorageFileHit hit(quint64 size, const char* path) {
    return StorageFileHit{QUuid::createUuid(), size, QString::fromUtf8(path)};
}
} // namespace

TEST(LargestFileOrdering, FollowsTheKeyAndDirectionWithTheOtherKeyBreakingTies) {
    TestPlatform test;
    ContentView record(test.platform());
    struct Case {
        StorageSortMode mode;
        bool ascending;
        StorageFileHit first;
        StorageFileHit second;
        bool expected;
    };
    // Hits equal in both keys give false in either direction, as a sort's comparison requires.
    // Case is ignored for names: "/Doc" against "/dob" is decided by c after b, so the answer is
    // false, while a case-sensitive comparison would put the capital D first.
    const Case cases[] = {
        {StorageSortMode::size, false, hit(20, "/b"), hit(10, "/a"), true},
        {StorageSortMode::size, false, hit(10, "/a"), hit(20, "/b"), false},
        {StorageSortMode::size, true, hit(10, "/b"), hit(20, "/a"), true},
        {StorageSortMode::size, false, hit(10, "/b"), hit(10, "/a"), true}, // tie: path descending
        {StorageSortMode::size, true, hit(10, "/a"), hit(10, "/B"), true},  // tie: path ascending, case ignored
        {StorageSortMode::size, true, hit(10, "/a"), hit(10, "/a"), false}, // equal on both: keeps order
        {StorageSortMode::name, true, hit(1, "/a/Z.mov"), hit(9, "/b/X.mov"), true}, // the whole path counts
        {StorageSortMode::name, false, hit(1, "/a/Z.mov"), hit(9, "/b/X.mov"), false},
        {StorageSortMode::name, true, hit(1, "/Doc"), hit(1, "/dob"), false},
        {StorageSortMode::name, true, hit(5, "/same"), hit(9, "/same"), true},   // tie: size ascending
        {StorageSortMode::name, false, hit(5, "/same"), hit(9, "/same"), false}, // tie: size descending
        {StorageSortMode::name, false, hit(9, "/same"), hit(9, "/same"), false},
    };
    for (const auto& c : cases) {
        // One record serves all cases, so both settings are written before each comparison.
        RecordTestAccess::storage(record).storageSortMode = c.mode;
        RecordTestAccess::storage(record).storageSortAscending = c.ascending;
        EXPECT_EQ(record.largestFileOrdering(c.first, c.second), c.expected)
            << StorageSortModes::rawValue(c.mode).toStdString() << " asc=" << c.ascending << " "
            << c.first.path.toStdString() << " " << c.second.path.toStdString();
    }
}

TEST(StorageSortModes, RawValuesInCaseOrder) {
    ASSERT_EQ(StorageSortModes::all.size(), 2u);
    EXPECT_EQ(StorageSortModes::rawValue(StorageSortModes::all[0]), QStringLiteral("size"));
    EXPECT_EQ(StorageSortModes::rawValue(StorageSortModes::all[1]), QStringLiteral("name"));
    EXPECT_EQ(StorageSortModes::fromRawValue(QStringLiteral("name")), StorageSortMode::name);
    // Raw values are matched exactly, so a capital letter gives no mode instead of a near match.
    EXPECT_FALSE(StorageSortModes::fromRawValue(QStringLiteral("Size")).has_value());
}
