/*
 * Runs the plist edits, removals and launchctl calls of StartupEdits on real files in a fresh
 * LaunchdTree, then checks the returned error, the bytes left on disk and the log of the fake
 * launchctl. An empty optional from setDisabled or removeJob means success, so ASSERT_FALSE on one
 * expects the edit to work, whereas false from runLaunchctl means that the run failed. Several
 * tests also scan the same tree afterwards, so a rewrite is judged by what StartupScanner reads
 * back from it.
 */
#include "apps/StartupEdits.h"
#include "apps/LaunchdPlist.h"
#include "apps/StartupScanner.h"
#include "platform/PropertyList.h"
#include "startup/LaunchdTree.h"
#include "support/HostilePlists.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <plist/plist.h>

#include <cstdlib>
#include <sys/stat.h>

namespace {

// Every key of the dictionary but "Disabled", as XML, so two files can be compared key by key.
QByteArray withoutDisabled(const QByteArray& data) {
    plist_t root = nullptr;
    plist_from_memory(data.constData(), uint32_t(data.size()), &root);
    // The marker can't equal XML output, so a rewrite that became unreadable fails the comparison
    // with a readable original.
    if (!root)
        return QByteArrayLiteral("<unreadable>");
    // The original and the rewrite differ in this key by design. With it gone, both are printed by
    // the same XML writer, so a binary original can be compared with its XML rewrite.
    plist_dict_remove_item(root, "Disabled");
    char* xml = nullptr;
    uint32_t length = 0;
    plist_to_xml(root, &xml, &length);
    QByteArray result(xml, qsizetype(length));
    // libplist hands over a malloc'ed buffer. The QByteArray has already copied it, so it can be
    // released here.
    std::free(xml);
    plist_free(root);
    return result;
}

// Holds many plist value types, among them a non-ASCII string, a negative integer, a date, data
// and a nested dictionary, so a type lost or changed by a rewrite shows in the comparison.
// "Disabled" starts as false, so disabling has to replace a key that is present, not just add one.
const QString richBody =
    QStringLiteral("<key>Label</key><string>org.t.rich</string>"
                   "<key>ProgramArguments</key><array><string>/opt/rich/bin/run</string><string>--é</string></array>"
                   "<key>RunAtLoad</key><true/><key>StartInterval</key><integer>3600</integer>"
                   "<key>Nice</key><integer>-5</integer><key>Ratio</key><real>0.25</real>"
                   "<key>When</key><date>2024-05-01T12:00:00Z</date><key>Blob</key><data>AAECAw==</data>"
                   "<key>EnvironmentVariables</key><dict><key>PATH</key><string>/usr/bin</string></dict>"
                   "<key>Disabled</key><false/>");

} // namespace

TEST(StartupEdits, DisableThenEnableWritesTheKeyAsXmlAndKeepsEveryOtherKey) {
    // The binary round shows that a rewrite turns a binary plist into XML; the other round starts
    // from XML.
    for (const bool binary : {false, true}) {
        LaunchdTree tree;
        const QByteArray original = binary ? LaunchdTree::binaryPlist(richBody) : LaunchdTree::xmlPlist(richBody);
        const QString path = tree.write(tree.userAgents, QStringLiteral("rich.plist"), original);
        ::chmod(QFile::encodeName(path).constData(), 0600);

        ASSERT_FALSE(StartupEdits::setDisabled(tree.layout, true, path)) << binary;
        QByteArray written = readFile(path);
        EXPECT_TRUE(written.startsWith("<?xml")) << binary;
        EXPECT_TRUE(LaunchdPlist::readJob(written)->disabled);
        EXPECT_EQ(withoutDisabled(written), withoutDisabled(original));

        ASSERT_FALSE(StartupEdits::setDisabled(tree.layout, false, path));
        written = readFile(path);
        // Enabling leaves an explicit false in the file; it does not drop the key.
        EXPECT_TRUE(written.contains("<key>Disabled</key>\n\t<false/>")) << written.constData();
        EXPECT_EQ(withoutDisabled(written), withoutDisabled(original));

        struct stat info {};
        ::stat(QFile::encodeName(path).constData(), &info);
        // The mode was set to 0600 before the edits. A replacement file created with default
        // permissions, often 0644, would fail here.
        EXPECT_EQ(info.st_mode & 0777, 0600u);
        // Hidden entries are listed too, so a temporary file left beside the plist would be
        // noticed.
        EXPECT_EQ(QDir(tree.userAgents).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  QStringList{QStringLiteral("rich.plist")});
    }
}

TEST(StartupEdits, ReadAndWriteFailuresGiveTheTwoErrorsAndLeaveTheFileAlone) {
    LaunchdTree tree;
    const QString broken = tree.write(tree.systemDaemons, QStringLiteral("broken.plist"), "not a plist");
    const QString array = tree.write(tree.systemDaemons, QStringLiteral("array.plist"),
                                     "<plist version=\"1.0\"><array><string>x</string></array></plist>");
    // Three failures that come before any write: content that does not parse, a valid plist whose
    // root is not a dictionary and so has no place for the key, and a path with no file. All three
    // give the same read error.
    for (const QString& path : {broken, array, tree.systemDaemons + QStringLiteral("/missing.plist")}) {
        const auto error = StartupEdits::setDisabled(tree.layout, true, path);
        ASSERT_TRUE(error) << path.toStdString();
        EXPECT_EQ(error->domain, QStringLiteral("StartupScanner"));
        EXPECT_EQ(error->code, 1);
        EXPECT_EQ(error->description, QStringLiteral("Impossible de lire le plist"));
    }
    EXPECT_EQ(readFile(broken), QByteArray("not a plist"));

    const QString good = tree.writeXml(tree.systemDaemons, QStringLiteral("good.plist"), richBody);
    const QByteArray before = readFile(good);
    std::optional<StartupEditError> error;
    {
        // The block keeps the limit to this one call. It holds for the whole process, so test
        // output redirected to a file would be hit as well if it were still in force during the
        // checks.
        FileSizeLimit limit;
        error = StartupEdits::setDisabled(tree.layout, true, good);
    }
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, 2);
    EXPECT_EQ(error->description, QStringLiteral("Impossible d'écrire le plist"));
    EXPECT_EQ(readFile(good), before);
    // The three are the broken, array and good plists; a fourth would be a leftover of the failed
    // write.
    EXPECT_EQ(QDir(tree.systemDaemons).entryList(QDir::Files | QDir::Hidden).size(), 3);
}

// The rewrite is XML, which can be many times the size of the list it came from: a binary list copies a shared
// object once per reference, XML escapes "&" and "<" and writes data in base64. A rewrite the scan would refuse to
// read is not written; one that it reads is.
TEST(StartupEdits, ARewriteTheScanCouldNotReadBackFailsAndLeavesTheFileAlone) {
    const auto text = [](char character, qsizetype count) {
        return HostilePlists::stringObject(QByteArray(count, character));
    };
    const qsizetype mebibyte = 1024 * 1024;
    struct Case {
        const char* label;
        QByteArray plist;
        bool written;
    };
    // The XML sizes decide the cases. "&" becomes the five bytes of "&amp;", so 7 references to 2
    // MiB make 70 MiB. Base64 turns 4 MiB of data into about 5.3 MiB, so 2 references make over 10
    // MiB. "<" becomes four bytes, so a single 2 MiB string makes 8 MiB even without sharing.
    // Letters stay as they are, so 3 references make 6 MiB, which is written. The expected results
    // therefore put the size limit between about 6 and 8 MiB.
    const Case cases[] = {
        {"one 2 MiB string of ampersands, 7 references", HostilePlists::sharedObjectJob(7, text('&', 2 * mebibyte)),
         false},
        {"4 MiB of data, 2 references", HostilePlists::sharedDataJob(2, 4 * mebibyte), false},
        {"one 2 MiB string of angle brackets, unshared", HostilePlists::sharedObjectJob(1, text('<', 2 * mebibyte)),
         false},
        // Escaped four times over, like the less-than signs.
        {"one 2 MiB string of closing brackets, unshared", HostilePlists::sharedObjectJob(1, text('>', 2 * mebibyte)),
         false},
        {"one 2 MiB string of letters, 3 references", HostilePlists::sharedObjectJob(3, text('a', 2 * mebibyte)), true},
    };
    for (const Case& c : cases) {
        LaunchdTree tree;
        const QString path = tree.write(tree.userAgents, QStringLiteral("shared.plist"), c.plist);
        const auto error = StartupEdits::setDisabled(tree.layout, true, path);
        EXPECT_EQ(QDir(tree.userAgents).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  QStringList{QStringLiteral("shared.plist")})
            << c.label;
        // The job has to be listed in both outcomes: after a refusal the scan reads the old plist,
        // after a write the new one.
        const QList<StartupItem> items = StartupScanner::scan(tree.layout);
        ASSERT_EQ(items.size(), 1) << c.label;
        EXPECT_EQ(items[0].label.toStdString(), "org.t.shared") << c.label;
        // A written case stops here, because its file now differs from the original and the byte
        // comparison below no longer applies.
        if (c.written) {
            EXPECT_FALSE(error) << c.label;
            EXPECT_FALSE(items[0].enabled) << c.label;
            continue;
        }
        EXPECT_TRUE(readFile(path) == c.plist) << c.label; // not printed: megabytes
        EXPECT_TRUE(items[0].enabled) << c.label;
        EXPECT_TRUE(error) << c.label;
        // EXPECT_TRUE does not leave the loop, so without this check a missing error would be
        // dereferenced below. Going on lets the remaining cases run.
        if (!error)
            continue;
        EXPECT_EQ(error->domain, QStringLiteral("StartupScanner")) << c.label;
        EXPECT_EQ(error->code, 2) << c.label;
        EXPECT_EQ(error->description.toStdString(), "Plist trop volumineux une fois réécrit") << c.label;
    }
}

// A rewrite reads the list as the scan does: one holding more keys than the scan reads is refused before libplist
// builds it (keys chosen so that libplist compares each with all the others: a few megabytes of them take minutes),
// and a full one is not written, "Disabled" being one entry more than the scan would read back.
TEST(StartupEdits, AListOfTooManyKeysIsRefusedBeforeItIsBuilt) {
    const int bound = int(PropertyList::maximumDictionaryEntries);
    struct Case {
        const char* label;
        int keys; // besides the label
        int code; // 0 when written
    };
    // With a bound of B, the label counts as one entry. B - 2 keys make B - 1 entries, and adding
    // "Disabled" gives exactly B, which is written. B - 1 keys make B entries, which can be read,
    // but the rewrite would hold B + 1, so it fails with code 2. B keys make B + 1 entries at
    // once, so the read itself fails with code 1.
    const Case cases[] = {
        {"one entry under the bound", bound - 2, 0},
        {"at the bound", bound - 1, 2},
        {"past the bound", bound, 1},
    };
    for (const HostilePlists::Format format : {HostilePlists::Format::xml, HostilePlists::Format::binary}) {
        for (const Case& c : cases) {
            const std::string label =
                (format == HostilePlists::Format::xml ? "XML, " : "binary, ") + std::string(c.label);
            LaunchdTree tree;
            const QByteArray plist = HostilePlists::manyKeysJob(format, HostilePlists::collidingKeys(c.keys));
            const QString path = tree.write(tree.userAgents, QStringLiteral("keys.plist"), plist);
            const auto error = StartupEdits::setDisabled(tree.layout, true, path);
            const QList<StartupItem> items = StartupScanner::scan(tree.layout);
            // The file is expected in the list even when it holds too many keys, so the count is
            // checked for all cases but the label only for the written one.
            ASSERT_EQ(items.size(), 1) << label;
            if (c.code == 0) {
                EXPECT_FALSE(error) << label;
                EXPECT_EQ(items[0].label, QStringLiteral("org.t.keys")) << label;
                EXPECT_FALSE(items[0].enabled) << label;
                continue;
            }
            EXPECT_TRUE(readFile(path) == plist) << label;
            ASSERT_TRUE(error) << label;
            EXPECT_EQ(error->code, c.code) << label;
            EXPECT_EQ(error->description, c.code == StartupEdits::unreadablePlist
                                              ? QStringLiteral("Impossible de lire le plist")
                                              : QStringLiteral("Plist trop volumineux une fois réécrit"))
                << label;
        }
    }
}

TEST(StartupEdits, OnlyFilesDirectlyInsideALaunchdFolderAreEditedNeverThroughALink) {
    LaunchdTree tree;
    const QString target = tree.writeXml(tree.outside, QStringLiteral("target.plist"), labelEntry("org.t.target"));
    const QString link = tree.userAgents + QStringLiteral("/link.plist");
    QFile::link(target, link);
    QDir(tree.userAgents).mkdir(QStringLiteral("sub"));
    tree.writeXml(tree.userAgents + QStringLiteral("/sub"), QStringLiteral("nested.plist"), labelEntry("org.t.n"));
    // Creates a folder whose name is the single character "~". That is where an unexpanded
    // "~/Library/LaunchAgents" leads when the home folder is the current directory.
    QDir().mkpath(tree.layout.home + QStringLiteral("/~/Library/LaunchAgents"));
    tree.writeXml(tree.layout.home + QStringLiteral("/~/Library/LaunchAgents"), QStringLiteral("rel.plist"),
                  labelEntry("org.t.rel"));
    const QString previousDirectory = QDir::currentPath();
    QDir::setCurrent(tree.layout.home); // so the relative paths below would name real files

    // Each path breaks at least one condition: the first is a link, the second lies outside the
    // launchd folders, the next two name the same file one folder too deep, the fourth by way of
    // "..", and the last two are not absolute.
    const QStringList refused = {
        link,
        target,
        tree.userAgents + QStringLiteral("/sub/nested.plist"),
        tree.userAgents + QStringLiteral("/sub/../sub/nested.plist"),
        QStringLiteral("~/Library/LaunchAgents/rel.plist"),
        QStringLiteral("Library/LaunchAgents/link.plist"),
    };
    const QByteArray targetBefore = readFile(target);
    for (const QString& path : refused) {
        const auto error = StartupEdits::setDisabled(tree.layout, true, path);
        ASSERT_TRUE(error) << path.toStdString();
        EXPECT_EQ(error->code, 1) << path.toStdString();
        // removeJob stands first so that it runs for the link as well; with the operands swapped
        // the link would stay in place and the checks after the loop would fail. Its result for
        // the link is not judged here, only its effect further down.
        EXPECT_TRUE(StartupEdits::removeJob(tree.layout, path) || path == link) << path.toStdString();
    }
    // The current directory belongs to the whole process, and the tree's folder is deleted when
    // the test ends, so later tests must not be left inside it.
    QDir::setCurrent(previousDirectory);
    EXPECT_EQ(readFile(target), targetBefore);
    EXPECT_TRUE(QFileInfo::exists(tree.userAgents + QStringLiteral("/sub/nested.plist")));
    EXPECT_TRUE(QFileInfo::exists(tree.layout.home + QStringLiteral("/~/Library/LaunchAgents/rel.plist")));
    // Removing the link entry removes the link itself; what it points at stays.
    EXPECT_FALSE(QFileInfo(link).isSymLink());
    EXPECT_TRUE(QFileInfo::exists(target));
    // Only the link's own removal ran launchctl; every refusal ran nothing.
    EXPECT_EQ(tree.launchctlRuns(), QStringList{QStringLiteral("unload ") + link + QStringLiteral(" present")});
}

TEST(StartupEdits, RemovalRefusesAFolderAndReportsAMissingFileAfterTheUnload) {
    LaunchdTree tree;
    QDir(tree.userAgents).mkdir(QStringLiteral("folder.plist"));
    const QString folder = tree.userAgents + QStringLiteral("/folder.plist");
    const auto refused = StartupEdits::removeJob(tree.layout, folder);
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->description, QStringLiteral("N'est pas un fichier"));
    EXPECT_TRUE(QFileInfo(folder).isDir());
    // The check for a folder comes before the unload, so a refused removal leaves no line in the
    // log.
    EXPECT_TRUE(tree.launchctlRuns().isEmpty());

    const QString gone = tree.userAgents + QStringLiteral("/gone.plist");
    const auto missing = StartupEdits::removeJob(tree.layout, gone);
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->description, QStringLiteral("Fichier introuvable"));
    // The unload comes before the look at the file: it ran and found the path absent, and only
    // then did the removal fail.
    EXPECT_EQ(tree.launchctlRuns(), QStringList{QStringLiteral("unload ") + gone + QStringLiteral(" absent")});
}

TEST(StartupEdits, LaunchctlGetsTheVerbThenThePathAndReportsItsExitStatus) {
    LaunchdTree tree;
    // The space in the name shows that the path reaches launchctl as one argument. Split at the
    // space, the logged path would stop after "a".
    const QString path = tree.writeXml(tree.systemAgents, QStringLiteral("a b.plist"), labelEntry("org.t.ab"));
    EXPECT_FALSE(StartupEdits::runLaunchctl(tree.layout, path, QStringLiteral("load"))); // the fake exits 3
    EXPECT_EQ(tree.launchctlRuns(), QStringList{QStringLiteral("load ") + path + QStringLiteral(" present")});
    // With no launchctl to start, the call gives false just as it does for a non-zero exit.
    tree.removeLaunchctl();
    EXPECT_FALSE(StartupEdits::runLaunchctl(tree.layout, path, QStringLiteral("unload")));
}

TEST(StartupEdits, ANameThatIsNotUtf8IsListedEditedAndRemovedAsItsOwnBytes) {
    LaunchdTree tree;
    // Decoded loosely, the two invalid bytes and the valid replacement character all read as "job-\uFFFD".
    const QString raw =
        tree.writeNamed(tree.userAgents, "job-\xff.plist", LaunchdTree::xmlPlist(labelEntry("org.t.raw")));
    const QString other =
        tree.writeNamed(tree.userAgents, "job-\xfe.plist", LaunchdTree::xmlPlist(labelEntry("org.t.other")));
    const QString twin =
        tree.writeNamed(tree.userAgents, "job-\xef\xbf\xbd.plist", LaunchdTree::xmlPlist(labelEntry("org.t.twin")));
    const QByteArray otherBefore = readFile(other);
    const QByteArray twinBefore = readFile(twin);

    const QList<StartupItem> items = StartupScanner::scan(tree.layout);
    QStringList labels;
    for (const StartupItem& item : items) {
        labels.append(item.label);
        EXPECT_TRUE(fileExists(item.path)) << item.label.toStdString();
    }
    // The list comes in a fixed order, which puts the raw job at index 1 for the checks below.
    EXPECT_EQ(labels,
              (QStringList{QStringLiteral("org.t.other"), QStringLiteral("org.t.raw"), QStringLiteral("org.t.twin")}));
    // Stops the test before the list is indexed if an item is missing.
    ASSERT_EQ(items.size(), 3);
    // The scan has to give back the same path text as writeNamed did. A loosely decoded path would
    // name the twin, and the edit and removal below would then hit the wrong file.
    EXPECT_EQ(items[1].path, raw);
    EXPECT_EQ(items[1].name, QStringLiteral("Raw"));

    ASSERT_FALSE(StartupEdits::setDisabled(tree.layout, true, raw));
    EXPECT_TRUE(LaunchdPlist::readJob(readFile(raw))->disabled);
    ASSERT_FALSE(StartupEdits::removeJob(tree.layout, raw));
    EXPECT_FALSE(fileExists(raw));
    // Unchanged neighbours show that both the edit and the removal reached the file with the 0xff
    // byte and no look-alike.
    EXPECT_EQ(readFile(twin), twinBefore);
    EXPECT_EQ(readFile(other), otherBefore);
    // launchctl is handed its path as UTF-8, which would name the twin: it is not asked about this job at all.
    EXPECT_TRUE(tree.launchctlRuns().isEmpty());
    // A direct call follows the same rule as a removal: for such a path it returns false and
    // starts nothing.
    EXPECT_FALSE(StartupEdits::runLaunchctl(tree.layout, other, QStringLiteral("load")));
    EXPECT_TRUE(tree.launchctlRuns().isEmpty());
}
