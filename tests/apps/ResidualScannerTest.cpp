/*
 * Checks the search for an application's leftovers, from its separate steps up to whole scans, on
 * real files in temporary folders with a shell script in place of the Spotlight tool. The first
 * tests cover the steps: building candidate paths, reading the identifier from Info.plist, and
 * splitting tool output into records. The later ones fill a ResidualTree, install the script and
 * then call ResidualScanner::scan with a row callback, a mutex and a stop flag. The scan takes the
 * identifier from the bundle on disk, so a test changes it by rewriting the plist first. The
 * script logs its arguments, and an empty log shows that no query ran.
 */
#include "AppTree.h"

#include "apps/BundleIdentifier.h"
#include "apps/ResidualScanner.h"
#include "platform/PropertyList.h"
#include "platform/StoragePaths.h"
#include "support/HostilePlists.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace std::chrono_literals;
using AppTree::PlistFormat;

namespace {

// Cuts the folder and its slash from each path, keeping the order: "/home/u/Library/Caches/Foo"
// under "/home/u/Library" becomes "Caches/Foo". The folder must come without a trailing slash, or
// every prefix check fails.
QStringList relativeTo(const QString& folder, const QStringList& paths) {
    QStringList relative;
    for (const QString& path : paths) {
        // The slash belongs to the prefix, so a sibling such as "/home/u/LibraryOld" does not
        // count as inside. EXPECT lets the loop go on, and the returned list keeps one entry for
        // each path.
        EXPECT_TRUE(path.startsWith(folder + QLatin1Char('/'))) << path.toStdString();
        relative << path.mid(folder.size() + 1);
    }
    return relative;
}

} // namespace

TEST(ResidualCandidates, IdentifierPathsForAnyOneComponentIdentifierSpotlightForPlainOnes) {
    const QString library = QStringLiteral("/home/u/Library");
    const QStringList nameGroup = {"Application Support/Foo", "Caches/Foo", "Logs/Foo", "Preferences/Foo.plist",
                                   "Saved Application State/Foo.savedState"};
    // The two flags are separate because the query rule is the stricter one: each row that may go
    // into a query is also usable as a file name, but not the other way round.
    struct Case {
        std::optional<QString> identifier;
        bool identifierGroup;
        bool spotlight;
    };
    // A quote, a backslash or a star is legal in a file name yet has a meaning inside a query
    // string, so those rows keep the path group and lose Spotlight. "..." is an ordinary name,
    // unlike "." and "..". A slash would add path levels, and a NUL would cut the path short in a
    // system call, so both lose the whole group.
    const Case cases[] = {
        {QStringLiteral("com.example.Foo"), true, true},
        {QStringLiteral("a-b.c9"), true, true},
        {QStringLiteral("com.example.my_app"), true, true},
        {QStringLiteral("single"), true, true},
        {QStringLiteral("com..foo"), true, true},
        {QStringLiteral("..."), true, true},
        {QStringLiteral("*"), true, false},
        {QStringLiteral("com.foo'bar"), true, false},
        {QStringLiteral("com.foo\\bar"), true, false},
        {QStringLiteral("com.fo o"), true, false},
        {QStringLiteral("com.f\u00e9e"), true, false},
        {QStringLiteral("com.foo\n.bar"), true, false},
        {std::nullopt, false, false},
        {QStringLiteral(""), false, false},
        {QStringLiteral(".."), false, false},
        {QStringLiteral("."), false, false},
        {QStringLiteral("com/../../x.y"), false, false},
        {QStringLiteral("com.foo") + QChar(u'\0') + QStringLiteral("bar"), false, false},
    };
    for (const Case& c : cases) {
        const QString label = c.identifier ? *c.identifier : QStringLiteral("<none>");
        const QStringList paths =
            relativeTo(library, ResidualScanner::candidatePaths(QStringLiteral("Foo"), c.identifier, library));
        // An identifier adds 15 paths in front of the 5 built from the name, so 20 means both
        // groups are there and 5 means the name group alone.
        EXPECT_EQ(paths.size(), c.identifierGroup ? 20 : 5) << label.toStdString();
        EXPECT_EQ(paths.mid(paths.size() - 5), nameGroup) << label.toStdString();
        // A missing identifier is tested as an empty string, which both predicates must refuse.
        // The rows for no identifier and for an empty one therefore expect the same results.
        EXPECT_EQ(isUsableAsPathComponent(c.identifier.value_or(QString())), c.identifierGroup) << label.toStdString();
        EXPECT_EQ(isSpotlightQueryIdentifier(c.identifier.value_or(QString())), c.spotlight) << label.toStdString();
    }
    const QStringList full = relativeTo(
        library, ResidualScanner::candidatePaths(QStringLiteral("Foo"), QStringLiteral("com.example.Foo"), library));
    EXPECT_EQ(full.mid(0, 3), (QStringList{"Caches/com.example.Foo", "Caches/com.example.Foo.binarycookies",
                                           "Preferences/com.example.Foo.plist"}));
    // Fixed positions pin the order inside the identifier group. Index 14 is its last entry, as
    // the name group starts at 15; adding or moving a candidate means changing these numbers.
    EXPECT_EQ(full[6], QStringLiteral("Containers/com.example.Foo"));
    EXPECT_EQ(full[14], QStringLiteral("LaunchAgents/com.example.Foo.plist"));
}

// With no identifier the name is the sole source of candidates, so a name that is empty, a dot
// entry or holds a slash must leave the list empty rather than point at a Library folder itself or
// outside it.
TEST(ResidualCandidates, NameGroupOnlyForANameUsableAsOneComponent) {
    for (const char* name : {"", ".", "..", "a/b"})
        EXPECT_TRUE(
            ResidualScanner::candidatePaths(QString::fromUtf8(name), std::nullopt, QStringLiteral("/L")).isEmpty())
            << name;
    // A space does not disqualify a name. Without an identifier the name group starts the list, so
    // its Application Support entry comes first.
    EXPECT_EQ(ResidualScanner::candidatePaths(QStringLiteral("My App"), std::nullopt, QStringLiteral("/L")).first(),
              QStringLiteral("/L/Application Support/My App"));
}

TEST(BundleIdentifierReader, ReadsXmlAndBinaryAndRejectsTheRest) {
    QTemporaryDir root;
    const QString xml = AppTree::makeBundle(root.path(), "Xml", 1, QStringLiteral("com.example.xml"));
    const QString binary =
        AppTree::makeBundle(root.path(), "Bin", 1, QStringLiteral("com.example.bin"), PlistFormat::binary);
    EXPECT_EQ(readBundleIdentifier(xml), QStringLiteral("com.example.xml"));
    EXPECT_EQ(readBundleIdentifier(binary), QStringLiteral("com.example.bin"));

    // One way to fail per row: no content, XML cut off in the middle, a binary header with garbage
    // behind it, an array as the root, an identifier that is not a string, and a dictionary
    // without the key.
    const QByteArray broken[] = {
        "",
        "<plist><dict><key>CFBundleIdentifier</key><string>com.x",
        "bplist00\xff\xff\xff",
        "<plist version=\"1.0\"><array><string>com.example.a</string></array></plist>",
        "<plist version=\"1.0\"><dict><key>CFBundleIdentifier</key><integer>4</integer></dict></plist>",
        "<plist version=\"1.0\"><dict><key>CFBundleName</key><string>x</string></dict></plist>",
    };
    for (const QByteArray& text : broken) {
        const QString bundle = AppTree::makeBundle(root.path(), "Broken", 1);
        // Written after makeBundle, so that this text is what the reader finds in the bundle. All
        // passes share one bundle path, and each replaces the text of the pass before.
        AppTree::writeText(bundle + QStringLiteral("/Contents/Info.plist"), text);
        EXPECT_EQ(readBundleIdentifier(bundle), std::nullopt) << text.toStdString();
    }
    // A bundle that does not exist gives the same answer as a malformed one, so callers have a
    // single "no identifier" case to handle.
    EXPECT_EQ(readBundleIdentifier(root.path() + QStringLiteral("/Missing.app")), std::nullopt);
}

TEST(BundleIdentifierReader, DeepOverSharedOrOverfullListsLinksAndPipesReadAsUnreadable) {
    QTemporaryDir root;
    // An identifier next to one megabyte of data that the list refers to 40 times.
    const QString shared = AppTree::makeBundle(root.path(), "Shared", 1);
    // Object 0 is the dictionary: its keys are objects 1 and 2, its values 3 and 4. Object 4 is
    // the list, and its 40 references all name object 5, the data. A reader that copies the data
    // for each reference would turn a file of about 1 MiB into 40 MiB.
    AppTree::writeText(
        shared + QStringLiteral("/Contents/Info.plist"),
        HostilePlists::binary(
            {HostilePlists::dictionaryObject({1, 2}, {3, 4}), HostilePlists::stringObject("CFBundleIdentifier"),
             HostilePlists::stringObject("Blob"), HostilePlists::stringObject("com.example.shared"),
             HostilePlists::arrayObject(QList<quint32>(40, 5)), HostilePlists::dataObject(1024 * 1024)}));
    const QString deepBinary = AppTree::makeBundle(root.path(), "DeepBinary", 1);
    // With 200000 levels, a parser that calls itself for each level could run out of stack, so
    // this has to be refused and not merely read slowly. The XML form below asks the same of the
    // other format.
    AppTree::writeText(deepBinary + QStringLiteral("/Contents/Info.plist"), HostilePlists::nestedBinary(200000));
    const QString deepXml = AppTree::makeBundle(root.path(), "DeepXml", 1);
    AppTree::writeText(deepXml + QStringLiteral("/Contents/Info.plist"), HostilePlists::nestedXml(200000));
    // An identifier among more keys than any Info.plist holds, chosen so that libplist compares each with the others.
    const QString keyed = AppTree::makeBundle(root.path(), "Keyed", 1);
    // The count comes from the reader's own limit, so the test follows if that limit changes. The
    // Label key is then renamed, which puts an identifier key beside the colliding ones.
    QByteArray keys = HostilePlists::manyKeysJob(
        HostilePlists::Format::xml, HostilePlists::collidingKeys(int(PropertyList::maximumDictionaryEntries)));
    AppTree::writeText(keyed + QStringLiteral("/Contents/Info.plist"),
                       keys.replace("<key>Label</key>", "<key>CFBundleIdentifier</key>"));
    // The link leads to a valid plist with a readable identifier. Only the link itself can then be
    // the reason for refusing the Linked bundle.
    const QString target = AppTree::makeBundle(root.path(), "Target", 1, QStringLiteral("com.example.target"));
    const QString linked = AppTree::makeBundle(root.path(), "Linked", 1);
    ASSERT_TRUE(
        QFile::link(target + QStringLiteral("/Contents/Info.plist"), linked + QStringLiteral("/Contents/Info.plist")));
    const QString piped = AppTree::makeBundle(root.path(), "Piped", 1);
    // Opening a pipe for reading normally waits for a writer, and none ever comes here. A reader
    // that did not guard against this would hang the test instead of failing it.
    ASSERT_EQ(::mkfifo(QFile::encodeName(piped + QStringLiteral("/Contents/Info.plist")).constData(), 0600), 0);

    for (const QString& bundle : {deepBinary, deepXml, keyed, shared, linked, piped})
        EXPECT_EQ(readBundleIdentifier(bundle), std::nullopt) << bundle.toStdString();
    // The link's target still reads well, which confirms that the file's content was not what made
    // the linked bundle unreadable.
    EXPECT_EQ(readBundleIdentifier(target), QStringLiteral("com.example.target"));
}

TEST(SpotlightRunner, ReadsNulSeparatedRecordsAsTheyAre) {
    QTemporaryDir root;
    // The doubled backslashes leave the escapes for the shell's printf. It writes "/a b", a line
    // feed, "c " and a NUL, then an empty record, " /lead" with its NUL, and "/last" without one.
    const QString tool = AppTree::makeScript(root.path() + QStringLiteral("/mdfind"),
                                             "printf '/a b\\nc \\000\\000 /lead\\000/last' ; echo noise >&2\n");
    // Three records come back: the empty one is dropped, spaces and the line feed survive, and the
    // last counts although no NUL ends it. Text on standard error does not mix in.
    EXPECT_EQ(ResidualScanner::runToolLines(tool, {}, 5s), (QStringList{"/a b\nc ", " /lead", "/last"}));
}

TEST(SpotlightRunner, DrainsOutputLargerThanAPipeBuffer) {
    QTemporaryDir root;
    // 3000 records of 100 bytes: far more than the 64 KiB a pipe holds before the child would block.
    const QString tool =
        AppTree::makeScript(root.path() + QStringLiteral("/mdfind"),
                            "i=0; while [ $i -lt 3000 ]; do printf '/%098d\\000' $i; i=$((i+1)); done\n");
    const QStringList records = ResidualScanner::runToolLines(tool, {}, 20s);
    ASSERT_EQ(records.size(), 3000);
    // A record is a slash, 98 digits and a NUL, 100 bytes in all. The expected text pads 2999 with
    // zeros to 98 places, so a record cut or joined at a read boundary would show.
    EXPECT_EQ(records.last(), QStringLiteral("/%1").arg(2999, 98, 10, QLatin1Char('0')));
}

TEST(SpotlightRunner, ARunPastTheLimitGivesNothingAndLeavesNoChild) {
    QTemporaryDir root;
    const QString pidFile = root.path() + QStringLiteral("/pid");
    // exec replaces the shell with sleep under the same process number, so the number written to
    // the file is that of the process the runner has to end. Without exec, the sleep could outlive
    // the shell unnoticed.
    const QString tool =
        AppTree::makeScript(root.path() + QStringLiteral("/mdfind"),
                            "printf '/early\\000'; echo $$ > '" + pidFile.toUtf8() + "'; exec sleep 30\n");
    QElapsedTimer timer;
    timer.start();
    // The record printed before the limit is thrown away too: a run that was cut short counts as
    // no answer, not as a partial one.
    EXPECT_TRUE(ResidualScanner::runToolLines(tool, {}, 300ms).isEmpty());
    // Five seconds leave room for a slow machine after the 300 ms limit, yet lie far below the 30
    // seconds of the sleep, so waiting for the child to finish would fail here.
    EXPECT_LT(timer.elapsed(), 5000);
    EXPECT_TRUE(processIsGone(pidFile));
}

TEST(SpotlightRunner, OutputWithoutEndGivesNothing) {
    QTemporaryDir root;
    // yes repeats its line for ever and never writes a NUL, so the output is one record that keeps
    // growing.
    const QString tool = AppTree::makeScript(root.path() + QStringLiteral("/mdfind"), "exec yes /etc/passwd\n");
    QElapsedTimer timer;
    timer.start();
    EXPECT_TRUE(ResidualScanner::runToolLines(tool, {}, 60s).isEmpty());
    // The time limit is 60 seconds, so finishing in under 20 means that something other than the
    // clock ended the run. Raising this bound to 60 or more would make the check worthless.
    EXPECT_LT(timer.elapsed(), 20000);
}

TEST(SpotlightRunner, AMissingOrNonExecutableToolGivesNothing) {
    QTemporaryDir root;
    // A working script, but written as a plain text file. What stops it from giving "/x" is that
    // it may not be executed.
    AppTree::writeText(root.path() + QStringLiteral("/plain"), "#!/bin/sh\nprintf '/x\\000'\n");
    EXPECT_TRUE(ResidualScanner::runToolLines(root.path() + QStringLiteral("/plain"), {}, 2s).isEmpty());
    EXPECT_TRUE(ResidualScanner::runToolLines(root.path() + QStringLiteral("/absent"), {}, 2s).isEmpty());
    // A folder usually has its execute bits set but cannot be run as a program, so a test of the
    // permission bits alone would let it through.
    EXPECT_TRUE(ResidualScanner::runToolLines(root.path(), {}, 2s).isEmpty());
}

namespace {

// An application with a Library of leftovers and a fake Spotlight that answers both queries.
struct ResidualTree {
    // Must stay the first member: members are initialised in the order of declaration, and the
    // paths below are built from this folder. It also removes everything on disk when the tree
    // goes away.
    QTemporaryDir root;
    QString library = root.path() + QStringLiteral("/home/Library");
    QString bundle;
    QString argumentsLog = root.path() + QStringLiteral("/mdfind-arguments");
    ResidualScanSettings settings;
    InstalledApp app;

    // Leaves settings.mdfind unset, so a test has to install a script before it scans.
    ResidualTree() {
        bundle = AppTree::makeBundle(root.path() + QStringLiteral("/Applications"), QStringLiteral("Foo"), 100,
                                     QStringLiteral("com.example.Foo"), PlistFormat::binary);
        app.name = QStringLiteral("Foo");
        app.path = bundle;
        settings.libraryFolder = library;
        settings.spotlightLimit = 5s;
        // Stands for another installed application. A Spotlight result inside it belongs to that
        // application and must not show up as a leftover of Foo.
        settings.otherBundlePaths = {root.path() + QStringLiteral("/Applications/Other.app")};
        // The sizes are picked for the order checks: 300 here and 300 in Caches/Foo make a tie,
        // while the container counts 4000 because its hidden 9000-byte file is left out.
        AppTree::writeFile(library + QStringLiteral("/Preferences/com.example.Foo.plist"), 300);
        AppTree::writeFile(library + QStringLiteral("/Containers/com.example.Foo/Data/a"), 4000);
        AppTree::writeFile(library + QStringLiteral("/Containers/com.example.Foo/Data/.b"), 9000);
        AppTree::writeFile(library + QStringLiteral("/Caches/Foo/c"), 300);
    }

    // Writes a script that logs its arguments and then prints the given paths, each ended by a
    // NUL. It does not look at the query, so both queries get the same answer. Paths stand in
    // single quotes, which lets line feeds through but means that a path must not contain a single
    // quote.
    void setSpotlightResults(const QStringList& results) {
        QByteArray printed;
        for (const QString& path : results)
            printed += "printf '%s\\000' '" + path.toUtf8() + "'\n";
        settings.mdfind = AppTree::makeScript(root.path() + QStringLiteral("/mdfind"),
                                              "printf '%s|' \"$@\" >> '" + argumentsLog.toUtf8() + "'; echo >> '" +
                                                  argumentsLog.toUtf8() + "'\n" + printed);
    }

    // Gives an empty string when the log does not exist, which is the case as long as the script
    // has not run.
    QString spotlightArguments() const {
        QFile file(argumentsLog);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
};

QStringList pathsOf(const QList<AppFileEntry>& entries) {
    QStringList paths;
    for (const auto& entry : entries)
        paths << entry.path;
    return paths;
}

} // namespace

TEST(ResidualScanner, FindsBundleLibraryLeftoversAndSpotlightResultsInOrder) {
    ResidualTree tree;
    const QString download = tree.root.path() + QStringLiteral("/home/Downloads/Foo copy.app");
    const QString lineFeed = tree.root.path() + QStringLiteral("/home/Documents/notes\nFoo");
    const QString insideOther = tree.root.path() + QStringLiteral("/Applications/Other.app/Contents/Plugin");
    AppTree::writeFile(download + QStringLiteral("/Contents/MacOS/Foo"), 6000);
    AppTree::writeFile(lineFeed, 10);
    AppTree::writeFile(insideOther, 10);
    // Four of these must vanish: the bundle, which already has its own entry, the relative path,
    // the one inside Other.app and the one that does not exist. The download comes twice in each
    // answer and may appear once.
    tree.setSpotlightResults({download, tree.bundle, lineFeed, QStringLiteral("relative/Foo"), insideOther,
                              tree.root.path() + QStringLiteral("/missing"), download});

    QStringList rows;
    std::mutex lock;
    bool stop = false;
    const QList<AppFileEntry> entries = ResidualScanner::scan(
        tree.app, tree.settings, [&rows](const QString& path, bool) { rows << path; }, lock, stop);

    const QString container = tree.library + QStringLiteral("/Containers/com.example.Foo");
    const QString preferences = tree.library + QStringLiteral("/Preferences/com.example.Foo.plist");
    const QString caches = tree.library + QStringLiteral("/Caches/Foo");
    // Rows arrive in the order of discovery: the bundle, identifier paths, name paths, then
    // Spotlight results. The returned list is sorted separately.
    EXPECT_EQ(rows, (QStringList{tree.bundle, preferences, container, caches, download, lineFeed}));
    // The bundle leads though the download is larger; then larger first; equal sizes by path.
    EXPECT_EQ(pathsOf(entries), (QStringList{tree.bundle, download, container, caches, preferences, lineFeed}));
    ASSERT_EQ(entries.size(), 6);
    EXPECT_FALSE(entries[0].isResidual);
    EXPECT_TRUE(entries[0].isDirectory);
    EXPECT_GT(entries[0].sizeBytes, 100u);  // the executable and the Info.plist
    EXPECT_EQ(entries[2].sizeBytes, 4000u); // hidden entries are not counted
    EXPECT_TRUE(entries[2].isDirectory);
    EXPECT_EQ(entries[4].sizeBytes, 300u);
    EXPECT_FALSE(entries[4].isDirectory);
    for (qsizetype i = 1; i < entries.size(); ++i)
        EXPECT_TRUE(entries[i].isResidual);
    // One log line per run, each argument followed by a bar: "-0" asks for NUL separators, then
    // comes the query. The bundle query runs before the one for where a file came from.
    EXPECT_EQ(tree.spotlightArguments(), QStringLiteral("-0|kMDItemCFBundleIdentifier == 'com.example.Foo'|\n"
                                                        "-0|kMDItemWhereFroms == 'com.example.Foo'|\n"));
}

TEST(ResidualScanner, AnIdentifierUnfitForAQueryNeverReachesSpotlight) {
    // "*" and "com.*" would match other applications' items, and the quoted one would close the
    // string and add a condition that is true for everything. The two with ".." are unfit as path
    // components as well.
    for (const char* identifier : {"*", "com.*", "..", "com.example.Foo' || true || '", "../../x.y"}) {
        ResidualTree tree;
        AppTree::writeInfoPlist(tree.bundle, QString::fromUtf8(identifier), PlistFormat::xml);
        // If the script were asked, this existing folder would join the results, so a leaked query
        // shows in the entries as well as in the log.
        tree.setSpotlightResults({tree.root.path() + QStringLiteral("/home/Library/Caches")});
        std::mutex lock;
        bool stop = false;
        const auto entries = ResidualScanner::scan(
            tree.app, tree.settings, [](const QString&, bool) {}, lock, stop);
        // The files named com.example.Foo are still on disk, but the plist no longer names them,
        // so just the bundle and the folder found by name remain.
        EXPECT_EQ(pathsOf(entries), (QStringList{tree.bundle, tree.library + QStringLiteral("/Caches/Foo")}))
            << identifier;
        EXPECT_TRUE(tree.spotlightArguments().isEmpty()) << identifier;
    }
}

TEST(ResidualScanner, IdentifiersWithUnderscoresOrOneLabelAreSearched) {
    for (const char* identifier : {"com.example.my_app", "Foo"}) {
        ResidualTree tree;
        const QString id = QString::fromUtf8(identifier);
        AppTree::writeInfoPlist(tree.bundle, id, PlistFormat::xml);
        // For "Foo" this is the folder the name group finds anyway, so for that identifier the
        // argument log below is what proves that it was used.
        const QString cache = tree.library + QStringLiteral("/Caches/") + id;
        AppTree::writeFile(cache + QStringLiteral("/data"), 10);
        // An empty answer still installs the script, which is needed for the queries to be logged.
        tree.setSpotlightResults({});
        std::mutex lock;
        bool stop = false;
        const auto entries = ResidualScanner::scan(
            tree.app, tree.settings, [](const QString&, bool) {}, lock, stop);
        EXPECT_TRUE(pathsOf(entries).contains(cache)) << identifier;
        EXPECT_EQ(tree.spotlightArguments(), QStringLiteral("-0|kMDItemCFBundleIdentifier == '%1'|\n"
                                                            "-0|kMDItemWhereFroms == '%1'|\n")
                                                 .arg(id))
            << identifier;
    }
}

TEST(SpotlightResults, OnlyCleanPathsBelowTheHomeOrElsewhereAndNeverTheBundle) {
    const QString home = QStringLiteral("/Users/ann");
    const QString bundle = QStringLiteral("/Applications/Foo.app");
    struct Case {
        const char* result;
        std::optional<QString> kept;
    };
    // Doubled slashes, "." parts and a trailing slash are cleaned away before comparing. A ".."
    // part is refused even if it leads back to a good place. The home and the folders above it are
    // refused, as is the bundle, whatever the case of the letters: "/Users//ANN/." cleans to
    // "/Users/ANN", which is the home.
    const Case cases[] = {
        {"/Users/ann/Downloads/Foo copy.app", QStringLiteral("/Users/ann/Downloads/Foo copy.app")},
        {"/Users/ann//Library/Caches/x/", QStringLiteral("/Users/ann/Library/Caches/x")},
        {"/Users/ann/./Documents/Foo.txt", QStringLiteral("/Users/ann/Documents/Foo.txt")},
        {"/Volumes/Disk/Foo", QStringLiteral("/Volumes/Disk/Foo")},
        {"/", std::nullopt},
        {"//", std::nullopt},
        {"/.", std::nullopt},
        {"/Users", std::nullopt},
        {"/users/", std::nullopt},
        {"/Users/ann", std::nullopt},
        {"/Users/ann/", std::nullopt},
        {"/Users//ANN/.", std::nullopt},
        {"/Users/ann/../ann/Library", std::nullopt},
        {"/Users/ann/Library/..", std::nullopt},
        {"/tmp/../etc/passwd", std::nullopt},
        {"/Applications/Foo.app", std::nullopt},
        {"/Applications//Foo.app/", std::nullopt},
        {"/applications/./foo.APP", std::nullopt},
        {"relative/Foo", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ResidualScanner::spotlightResultPath(QString::fromUtf8(c.result), home, bundle), c.kept) << c.result;
}

TEST(ResidualScanner, HostileSpotlightResultsAreNeverKept) {
    ResidualTree tree;
    const QString home = tree.root.path() + QStringLiteral("/home");
    const QString download = home + QStringLiteral("/Downloads/Foo copy.app");
    AppTree::writeFile(download + QStringLiteral("/Contents/MacOS/Foo"), 60);
    // The last path is the download in an untidy form and is the one to survive. The others name
    // the root, the home, a folder above it, the bundle in two spellings, and the download by way
    // of "..".
    tree.setSpotlightResults({QStringLiteral("/"), home, home + QStringLiteral("/"), tree.root.path(),
                              tree.bundle + QStringLiteral("/"), QStringLiteral("/") + tree.bundle,
                              home + QStringLiteral("/Downloads/../Downloads/Foo copy.app"),
                              home + QStringLiteral("//Downloads/Foo copy.app/")});
    std::mutex lock;
    bool stop = false;
    const auto entries = ResidualScanner::scan(
        tree.app, tree.settings, [](const QString&, bool) {}, lock, stop);
    const QStringList paths = pathsOf(entries);
    // Exactly one, because the bundle's own entry stays while both spellings from Spotlight are
    // dropped.
    EXPECT_EQ(paths.count(tree.bundle), 1);
    EXPECT_TRUE(paths.contains(download));
    for (const QString& path : paths)
        EXPECT_TRUE(path.startsWith(home + QStringLiteral("/")) || path == tree.bundle) << path.toStdString();
}

TEST(ResidualScanner, AStopEndsTheScanAtItsNextCheck) {
    ResidualTree tree;
    tree.setSpotlightResults({});
    std::mutex lock;
    // Raised before the scan starts. The bundle still comes back, but none of the leftovers are
    // looked up.
    bool stop = true;
    auto entries = ResidualScanner::scan(
        tree.app, tree.settings, [](const QString&, bool) {}, lock, stop);
    EXPECT_EQ(pathsOf(entries), QStringList{tree.bundle});

    // Raised while running (after the first leftover), the entries found so far come back sorted.
    stop = false;
    entries = ResidualScanner::scan(
        tree.app, tree.settings,
        [&](const QString&, bool isResidual) {
            if (isResidual) {
                // Works as long as the scan does not hold this mutex while it calls back, because
                // a std::mutex cannot be locked twice by the same thread.
                const std::lock_guard guard(lock);
                stop = true;
            }
        },
        lock, stop);
    // The preferences file is the first leftover reported, so the container and the cache, which
    // come later, must be absent.
    EXPECT_EQ(pathsOf(entries),
              (QStringList{tree.bundle, tree.library + QStringLiteral("/Preferences/com.example.Foo.plist")}));
    EXPECT_TRUE(tree.spotlightArguments().isEmpty());
}

TEST(ResidualScanner, LeftoversWhoseNamesAreNotUtf8KeepTheirBytesAndSizes) {
    ResidualTree tree;
    const QByteArray documents = StoragePaths::toNative(tree.root.path()) + "/home/Documents";
    ASSERT_TRUE(QDir().mkpath(StoragePaths::fromNative(documents)));
    struct Leftover {
        QByteArray name;
        QByteArray printed; // as printf writes it
        qint64 bytes;
    };
    // The first name ends in a byte that is not valid UTF-8, the second in the real encoding of
    // U+FFFD. A lossy conversion would turn both into the same text, and the sizes 111 and 222
    // show which file an entry was measured from.
    const Leftover leftovers[] = {{"bad\xff", "bad\\377", 111}, {"bad\xef\xbf\xbd", "bad\\357\\277\\275", 222}};
    QByteArray printed;
    for (const Leftover& leftover : leftovers) {
        // Opened by its raw bytes, so no conversion of the name can change it on the way to the
        // disk.
        const int fd = ::open((documents + '/' + leftover.name).constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        ASSERT_GE(fd, 0);
        // Sets the length without writing data, which is enough because the scan reports file
        // length and not the blocks in use.
        ASSERT_EQ(::ftruncate(fd, leftover.bytes), 0);
        ::close(fd);
        printed += documents + '/' + leftover.printed + "\\000";
    }
    // setSpotlightResults takes QString and writes UTF-8, which cannot carry the first name. Octal
    // escapes keep the script plain ASCII and let printf produce the exact bytes.
    tree.settings.mdfind =
        AppTree::makeScript(tree.root.path() + QStringLiteral("/mdfind"), "printf '" + printed + "'\n");

    std::mutex lock;
    bool stop = false;
    const QList<AppFileEntry> entries = ResidualScanner::scan(
        tree.app, tree.settings, [](const QString&, bool) {}, lock, stop);

    for (const Leftover& leftover : leftovers) {
        const auto found = std::find_if(entries.cbegin(), entries.cend(), [&](const AppFileEntry& entry) {
            // Compared as native bytes, so an entry whose path was altered on the way through
            // QString does not match.
            return StoragePaths::toNative(entry.path) == documents + '/' + leftover.name;
        });
        ASSERT_NE(found, entries.cend()) << leftover.name.toHex().toStdString();
        EXPECT_EQ(found->sizeBytes, quint64(leftover.bytes));
    }
}
