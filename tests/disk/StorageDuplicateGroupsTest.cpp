/*
 * Checks which files the storage scan puts together as duplicates and in what order the groups and
 * their paths come out. Most tests build a real file tree, scan it and compare the groups; one
 * passes paths straight to makeDuplicateGroup to test sorting alone. Files group by equal logical
 * size, contents play no part, and the scan's last argument turns grouping on or off.
 */
#include "disk/StorageScanEngine.h"
#include "support/FileTree.h"

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

namespace {

struct GroupShape {
    quint64 sizeBytes;
    QStringList names; // file names relative to the root, in the expected order
};

} // namespace

TEST(StorageDuplicateGroups, GroupsByLogicalSizeOnly) {
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, off_t>> files;
        std::vector<GroupShape> expected;
    };
    // The 4 GiB case holds sizes on both sides of 2^32: in 32 bits, 4294967296 would wrap to 0 and
    // its files would be taken for empty ones. Sparse files have the logical size without needing
    // that much disk space.
    const std::vector<Case> cases = {
        {"two empty files never group", {{"a", 0}, {"b", 0}}, {}},
        {"two 1-byte files group", {{"a", 1}, {"b", 1}}, {{1, {"a", "b"}}}},
        {"sizes that round to one block stay apart", {{"a", 100}, {"b", 200}}, {}},
        {"three files in plain order, upper case first",
         {{"b", 7}, {"B", 7}, {"a", 7}, {"lonely", 8}},
         {{7, {"B", "a", "b"}}}},
        {"sizes on both sides of 4 GiB",
         {{"a", 4294967295}, {"b", 4294967296}, {"c", 4294967296}, {"d", 4294967295}, {"e", 1}},
         {{4294967296, {"b", "c"}}, {4294967295, {"a", "d"}}}},
        {"larger size first, then more files first",
         {{"s1", 5}, {"s2", 5}, {"t1", 9}, {"t2", 9}, {"u1", 6}, {"u2", 6}, {"u3", 6}},
         {{9, {"t1", "t2"}}, {6, {"u1", "u2", "u3"}}, {5, {"s1", "s2"}}}},
    };
    for (const auto& c : cases) {
        FileTree tree;
        for (const auto& [name, size] : c.files)
            tree.sparse(name, size);
        const auto result = StorageScanEngine().scan(tree.rootPath(), 20, true);
        // An assertion that stops the test, since the loop below indexes the result by the
        // expected groups.
        ASSERT_EQ(result.duplicateGroups.size(), qsizetype(c.expected.size())) << c.what;
        // The order of groups counts too. Size decides first: two files of 9 bytes come before
        // three of 6, although the latter group has more files and both add up to 18 bytes.
        for (size_t i = 0; i < c.expected.size(); ++i) {
            QStringList expectedPaths;
            for (const QString& name : c.expected[i].names)
                expectedPaths.append(tree.rootPath() + QLatin1Char('/') + name);
            EXPECT_EQ(result.duplicateGroups[qsizetype(i)].sizeBytes, c.expected[i].sizeBytes) << c.what;
            EXPECT_EQ(result.duplicateGroups[qsizetype(i)].files.toStringList(), expectedPaths) << c.what;
        }
        const auto off = StorageScanEngine().scan(tree.rootPath(), 20, false);
        // The same tree scanned with grouping off must give no groups, even where the first scan
        // found some.
        EXPECT_TRUE(off.duplicateGroups.isEmpty()) << c.what;
    }
}

TEST(StorageDuplicateGroups, FilesFillingTheSameBlocksButOfOtherSizesDoNotGroup) {
    FileTree tree;
    // Real data is written here, unlike the sparse files above, so that blocks are allocated. On a
    // file system with 4 KiB blocks both files take one block, and grouping by allocated size
    // would wrongly pair them.
    tree.written("a", std::string(100, 'a'));
    tree.written("b", std::string(200, 'b'));
    const auto result = StorageScanEngine().scan(tree.rootPath(), 20, true);
    EXPECT_TRUE(result.duplicateGroups.isEmpty());
}

TEST(StorageDuplicateGroups, HardLinksAndCopiesOfOneSizeFormOneGroup) {
    FileTree tree;
    tree.folder("x");
    tree.folder("y");
    for (const char* name : {"x/a", "x/b", "y/a", "y/b", "y/c"})
        tree.sparse(name, 4);
    // A hard link is listed as a path of its own and not folded into its target, so five files and
    // one link make six entries.
    tree.hardlink("x/a", "x/c");
    const auto result = StorageScanEngine().scan(tree.rootPath(), 20, true);
    ASSERT_EQ(result.duplicateGroups.size(), 1);
    EXPECT_EQ(result.duplicateGroups[0].files.size(), 6);
    // Paths sort as a whole, so the folder x comes before y whatever order the scan visited them
    // in.
    EXPECT_EQ(result.duplicateGroups[0].files.first(2),
              QStringList({tree.rootPath() + QStringLiteral("/x/a"), tree.rootPath() + QStringLiteral("/x/b")}));
}

TEST(StorageDuplicateGroups, SortsPathsByCodePointsOfTheComposedForm) {
    struct Case {
        const char* what;
        QStringList given;
        QStringList expected;
    };
    // These two spell the same letter as one code point and as a letter plus a combining accent.
    // Compared raw, the second starts with e (U+0065) and would sort before f; in composed form it
    // is U+00E9 and sorts after z.
    const QString eComposed = QStringLiteral("/d/\u00e9");
    const QString eDecomposed = QStringLiteral("/d/e\u0301");
    const QString privateUse = QStringLiteral("/d/\uE000");
    // In UTF-16 this character starts with the surrogate 0xD83D, which is below 0xE000. Comparing
    // code units would put it before the private-use character, comparing code points puts it
    // after.
    const QString astral = QString::fromUcs4(U"/d/\U0001F600");
    const Case cases[] = {
        {"upper case before lower case", {"/d/b", "/d/a", "/d/B"}, {"/d/B", "/d/a", "/d/b"}},
        {"decomposed sorts as composed",
         {eDecomposed, QStringLiteral("/d/f"), QStringLiteral("/d/z")},
         {QStringLiteral("/d/f"), QStringLiteral("/d/z"), eDecomposed}},
        {"composed and decomposed keep their order", {eDecomposed, eComposed}, {eDecomposed, eComposed}},
        {"astral code points after the private-use area", {astral, privateUse}, {privateUse, astral}},
        {"a prefix first", {"/d/ab", "/d/a"}, {"/d/a", "/d/ab"}},
    };
    for (const auto& c : cases) {
        // The paths need not exist, which keeps the file system's own treatment of accents out of
        // the test. Paths with equal composed forms keep the order they were given in, and the
        // result keeps the original spelling.
        const auto group = StorageScanEngine::makeDuplicateGroup(42, c.given);
        EXPECT_EQ(group.sizeBytes, 42u) << c.what;
        EXPECT_EQ(group.files.toStringList(), c.expected) << c.what;
    }
}

TEST(StorageDuplicateGroups, SortsScannedNonAsciiNamesLikePlainStrings) {
    FileTree tree;
    // UTF-8 bytes, with a composed letter at the start of the first name and a decomposed one at
    // the start of the third.
    for (const char* name : {"\xc3\xa9t\xc3\xa9", "zoo", "e\xcc\x81t\xc3\xa9x", "Zed"})
        tree.sparse(name, 3);
    const auto result = StorageScanEngine().scan(tree.rootPath(), 20, true);
    ASSERT_EQ(result.duplicateGroups.size(), 1);
    QStringList names;
    for (const QString& path : result.duplicateGroups[0].files)
        names.append(path.mid(tree.rootPath().size() + 1));
    // Both accented names follow "zoo" because U+00E9 is above z, and the shorter one comes first
    // as a prefix of the other.
    EXPECT_EQ(names, QStringList({QStringLiteral("Zed"), QStringLiteral("zoo"), QStringLiteral("\u00e9t\u00e9"),
                                  QStringLiteral("e\u0301t\u00e9x")}));
}
