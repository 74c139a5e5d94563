/*
 * Checks that paths are joined, split and tested for dot entries as plain bytes.
 */
#include "platform/NativePaths.h"

#include <gtest/gtest.h>

TEST(NativePaths, JoinsAndSplitsAtOneSlash) {
    const struct {
        // A folder that ends in a slash gets no second one, and an empty folder acts like the
        // root. The \xff byte is not valid UTF-8 and must come through unchanged.
        std::string_view folder, name, child;
    } joins[] = {
        {"/a", "b", "/a/b"}, {"/a/", "b", "/a/b"}, {"/", "b", "/b"}, {"", "b", "/b"}, {"/a", "\xff", "/a/\xff"}};
    for (const auto& c : joins)
        EXPECT_EQ(NativePaths::childPath(c.folder, c.name), c.child) << c.folder << " + " << c.name;

    const std::pair<std::string, std::string> parents[] = {{"/a/b/c", "/a/b"}, {"/a", "/"}, {"/a/\xff", "/a"}};
    for (const auto& [path, parent] : parents)
        EXPECT_EQ(NativePaths::parentOf(path), parent) << path;
}

TEST(NativePaths, OnlyTheTwoListingEntriesAreDots) {
    for (const char* name : {".", ".."})
        EXPECT_TRUE(NativePaths::isDotOrDotDot(name)) << name;
    for (const char* name : {"...", ".a", "..a", "a", ""})
        EXPECT_FALSE(NativePaths::isDotOrDotDot(name)) << name;
}
