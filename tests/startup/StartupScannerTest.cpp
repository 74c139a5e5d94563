/*
 * Checks how launchd property lists become the startup items shown to the user, and which of them
 * may be edited. Most scan tests write plists into the folders of a LaunchdTree, run
 * StartupScanner::scan on its layout and compare the result as Row values. Others try StartupEdits
 * on files or folders that must be refused and check that the bytes on disk stay the same, or
 * count lookups into libplist to show that the work does not grow with the input. The naming rules
 * are checked apart from the disk, through tables of cases.
 */
#include "apps/StartupScanner.h"
#include "apps/LaunchdPlist.h"
#include "apps/StartupEdits.h"
#include "apps/StartupFiles.h"
#include "platform/PropertyList.h"
#include "startup/LaunchdTree.h"
#include "startup/LibplistLookups.h"
#include "support/HostilePlists.h"

#include "app/ContentView.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <functional>

#include <sys/stat.h>

namespace {

QString program(const char* value) {
    return QStringLiteral("<key>Program</key><string>%1</string>").arg(QString::fromUtf8(value));
}
// The second argument lets a test see that only the first one is taken as the executable.
QString arguments(const char* first) {
    return QStringLiteral("<key>ProgramArguments</key><array><string>%1</string><string>--flag</string></array>")
        .arg(QString::fromUtf8(first));
}
// Takes the whole value element, so a test can give the key a boolean, an integer or a string.
QString disabled(const char* valueElement) {
    return QStringLiteral("<key>Disabled</key>") + QString::fromUtf8(valueElement);
}

// The part of a StartupItem that a test can predict. The id is left out because it differs from
// scan to scan, and the path is cut to its file name because its folder belongs to the temporary
// tree.
struct Row {
    QString name;
    QString source;
    QString fileName;
    QString label;
    QString executable; // empty: none
    bool enabled;

    bool operator==(const Row&) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of Row;
// without it a failed comparison would not print the fields in readable form.
void PrintTo(const Row& row, std::ostream* out) {
    *out << "{" << row.name.toStdString() << ", " << row.source.toStdString() << ", " << row.fileName.toStdString()
         << ", " << row.label.toStdString() << ", " << row.executable.toStdString() << ", " << row.enabled << "}";
}

QList<Row> rows(const QList<StartupItem>& items) {
    QList<Row> result;
    for (const StartupItem& item : items) {
        result.append(Row{item.name, item.source, QFileInfo(item.path).fileName(), item.label,
                          item.executablePath.value_or(QStringLiteral("<none>")), item.enabled});
    }
    return result;
}

const QString user = QStringLiteral("User LaunchAgent");
const QString agent = QStringLiteral("System LaunchAgent");
const QString daemonSource = QStringLiteral("System LaunchDaemon");
const QString none = QStringLiteral("<none>");

} // namespace

TEST(StartupScan, ListsTheNonAppleJobsOfTheThreeFoldersEnabledFirstThenByName) {
    LaunchdTree tree;
    const QString& u = tree.userAgents;
    // With no keys at all, the label comes from the file name without its suffix,
    // com.example.sync, and the display name from its last piece, Sync.
    tree.writeXml(u, QStringLiteral("com.example.sync.plist"), QString());
    // The five Disabled values show what counts: true and the integer 1 disable a job, while
    // false, 0 and the string YES leave it enabled.
    tree.writeXml(u, QStringLiteral("d-true.plist"), labelEntry("org.t.zeta") + disabled("<true/>"));
    tree.writeXml(u, QStringLiteral("d-false.plist"), labelEntry("org.t.alpha") + disabled("<false/>"));
    tree.writeXml(u, QStringLiteral("d-one.plist"), labelEntry("org.t.beta") + disabled("<integer>1</integer>"));
    tree.writeXml(u, QStringLiteral("d-zero.plist"), labelEntry("org.t.gamma") + disabled("<integer>0</integer>"));
    tree.writeXml(u, QStringLiteral("d-yes.plist"), labelEntry("org.t.delta") + disabled("<string>YES</string>"));
    tree.write(
        u, QStringLiteral("binary.plist"),
        LaunchdTree::binaryPlist(labelEntry("org.t.bin") + arguments("/usr/local/bin/agent.sh") + disabled("<true/>")));
    // An empty Program still hides ProgramArguments: the row expects no executable, not
    // /usr/bin/other.
    tree.writeXml(u, QStringLiteral("empty-program.plist"),
                  labelEntry("org.t.emptyProgram") + program("") + arguments("/usr/bin/other"));
    // Values of the wrong type count as absent, so the label falls back to the file name and there
    // is no executable.
    tree.writeXml(u, QStringLiteral("wrong-types.plist"),
                  QStringLiteral("<key>Label</key><integer>4</integer><key>Program</key><array/>"
                                 "<key>ProgramArguments</key><array><integer>1</integer></array>"));
    // Neither of these two gets a row: the first is dropped for its com.apple label, the second
    // for a program under /System/Library although its label looks foreign.
    tree.writeXml(u, QStringLiteral("apple-label.plist"), labelEntry("com.apple.mine"));
    tree.writeXml(u, QStringLiteral("apple-program.plist"), labelEntry("org.t.sys") + arguments("/System/Library/x"));
    // A truncated list and a folder with a plist name are still listed, as enabled jobs named
    // after the file.
    tree.write(u, QStringLiteral("broken.plist"), QByteArrayLiteral("<?xml version=\"1.0\"?><plist><dict><key>"));
    QDir(u).mkdir(QStringLiteral("folder.plist"));
    // These three are not listed: the suffix must be in lower case, hidden files are passed over,
    // and other suffixes are ignored.
    tree.writeXml(u, QStringLiteral("UPPER.PLIST"), labelEntry("org.t.upper"));
    tree.writeXml(u, QStringLiteral(".hidden.plist"), labelEntry("org.t.hidden"));
    tree.writeXml(u, QStringLiteral("notes.txt"), labelEntry("org.t.notes"));
    // Two names that differ only in case give one row, that of Twin.plist. The test needs a file
    // system that tells them apart, or the second write would replace the first.
    tree.writeXml(u, QStringLiteral("Twin.plist"), labelEntry("org.t.twinUpper"));
    tree.writeXml(u, QStringLiteral("twin.plist"), labelEntry("org.t.twinLower"));
    // The target lies outside the scanned folders with a label of its own, so org.t.linked in the
    // result would mean that the link had been followed.
    const QString target = tree.writeXml(tree.outside, QStringLiteral("target.plist"), labelEntry("org.t.linked"));
    QFile::link(target, u + QStringLiteral("/link.plist"));

    tree.writeXml(tree.systemAgents, QStringLiteral("helper.plist"),
                  labelEntry("org.vendor.helper") + program("/Applications/Foo Bar.app/Contents/MacOS/run"));
    tree.writeXml(tree.systemDaemons, QStringLiteral("com.apple.d.plist"), labelEntry("com.apple.d"));
    tree.writeXml(tree.systemDaemons, QStringLiteral("vendor.plist"),
                  labelEntry("org.vendor.daemon") + program("/opt/vendor/daemon") + disabled("<false/>"));

    // Enabled jobs come first, and each group is sorted by name without regard to case: daemon
    // stands between Broken and Delta, whereas a plain code point order would put it after
    // Wrong-types. A name taken from a program keeps its case, as run does, while one taken from a
    // label is capitalised.
    const QList<Row> expected = {
        {QStringLiteral("Alpha"), user, QStringLiteral("d-false.plist"), QStringLiteral("org.t.alpha"), none, true},
        {QStringLiteral("Broken"), user, QStringLiteral("broken.plist"), QStringLiteral("broken"), none, true},
        {QStringLiteral("daemon"), daemonSource, QStringLiteral("vendor.plist"), QStringLiteral("org.vendor.daemon"),
         QStringLiteral("/opt/vendor/daemon"), true},
        {QStringLiteral("Delta"), user, QStringLiteral("d-yes.plist"), QStringLiteral("org.t.delta"), none, true},
        {QStringLiteral("Emptyprogram"), user, QStringLiteral("empty-program.plist"),
         QStringLiteral("org.t.emptyProgram"), none, true},
        {QStringLiteral("Folder"), user, QStringLiteral("folder.plist"), QStringLiteral("folder"), none, true},
        {QStringLiteral("Gamma"), user, QStringLiteral("d-zero.plist"), QStringLiteral("org.t.gamma"), none, true},
        // A link in place of a plist is never followed: it reads as an unreadable file.
        {QStringLiteral("Link"), user, QStringLiteral("link.plist"), QStringLiteral("link"), none, true},
        {QStringLiteral("run"), agent, QStringLiteral("helper.plist"), QStringLiteral("org.vendor.helper"),
         QStringLiteral("/Applications/Foo Bar.app/Contents/MacOS/run"), true},
        {QStringLiteral("Sync"), user, QStringLiteral("com.example.sync.plist"), QStringLiteral("com.example.sync"),
         none, true},
        {QStringLiteral("Twinupper"), user, QStringLiteral("Twin.plist"), QStringLiteral("org.t.twinUpper"), none,
         true},
        {QStringLiteral("Wrong-types"), user, QStringLiteral("wrong-types.plist"), QStringLiteral("wrong-types"), none,
         true},
        {QStringLiteral("agent"), user, QStringLiteral("binary.plist"), QStringLiteral("org.t.bin"),
         QStringLiteral("/usr/local/bin/agent.sh"), false},
        {QStringLiteral("Beta"), user, QStringLiteral("d-one.plist"), QStringLiteral("org.t.beta"), none, false},
        {QStringLiteral("Zeta"), user, QStringLiteral("d-true.plist"), QStringLiteral("org.t.zeta"), none, false},
    };
    const QList<StartupItem> items = StartupScanner::scan(tree.layout);
    EXPECT_EQ(rows(items), expected);
    // Row drops the folder, so the full path is checked here: it must use the folder as the layout
    // gives it.
    for (const StartupItem& item : items)
        EXPECT_TRUE(item.path.startsWith(tree.userAgents + QLatin1Char('/')) ||
                    item.path.startsWith(tree.systemAgents + QLatin1Char('/')) ||
                    item.path.startsWith(tree.systemDaemons + QLatin1Char('/')));
    // Each scan makes new ids, so an id from an earlier list cannot be used to find the same job
    // in a later one.
    EXPECT_NE(items[0].id, StartupScanner::scan(tree.layout)[0].id);
}

// A list refused for what it would build (a nesting too deep, one megabyte of data copied once per reference, or
// more keys in one dictionary than any job holds, chosen so that libplist compares each with all the others) reads
// as an unreadable one and is never rewritten.
TEST(StartupScan, DeeplyNestedOverSharedOverfullAndPipedPlistsReadAsUnreadable) {
    LaunchdTree tree;
    tree.write(tree.userAgents, QStringLiteral("deep-binary.plist"), HostilePlists::nestedBinary(200000));
    tree.write(tree.userAgents, QStringLiteral("shared.plist"), HostilePlists::sharedDataJob(40, 1024 * 1024));
    tree.write(tree.userAgents, QStringLiteral("deep-xml.plist"), HostilePlists::nestedXmlJob(200000));
    // The control: a nesting of 8 is accepted, so this job shows the label from its content while
    // the refused ones show their file names.
    tree.write(tree.userAgents, QStringLiteral("shallow.plist"), HostilePlists::nestedXmlJob(8));
    const QList<QByteArray> keys = HostilePlists::collidingKeys(int(PropertyList::maximumDictionaryEntries));
    tree.write(tree.userAgents, QStringLiteral("keys-xml.plist"),
               HostilePlists::manyKeysJob(HostilePlists::Format::xml, keys));
    tree.write(tree.userAgents, QStringLiteral("keys-binary.plist"),
               HostilePlists::manyKeysJob(HostilePlists::Format::binary, keys));
    // Opening a pipe for reading normally blocks until a writer appears, and there is none here,
    // so a scanner that opened it that way would hang the test.
    ASSERT_EQ(::mkfifo(QFile::encodeName(tree.userAgents + QStringLiteral("/pipe.plist")).constData(), 0600), 0);
    const QList<Row> expected = {
        {QStringLiteral("Deep"), user, QStringLiteral("shallow.plist"), QStringLiteral("org.t.deep"), none, true},
        {QStringLiteral("Deep-binary"), user, QStringLiteral("deep-binary.plist"), QStringLiteral("deep-binary"), none,
         true},
        {QStringLiteral("Deep-xml"), user, QStringLiteral("deep-xml.plist"), QStringLiteral("deep-xml"), none, true},
        {QStringLiteral("Keys-binary"), user, QStringLiteral("keys-binary.plist"), QStringLiteral("keys-binary"), none,
         true},
        {QStringLiteral("Keys-xml"), user, QStringLiteral("keys-xml.plist"), QStringLiteral("keys-xml"), none, true},
        {QStringLiteral("Pipe"), user, QStringLiteral("pipe.plist"), QStringLiteral("pipe"), none, true},
        {QStringLiteral("Shared"), user, QStringLiteral("shared.plist"), QStringLiteral("shared"), none, true},
    };
    EXPECT_EQ(rows(StartupScanner::scan(tree.layout)), expected);

    // Editing has to refuse what scanning could not read. Writing such a file back from a partial
    // reading would lose its content, so the bytes are compared as well as the error code.
    for (const char* name : {"/deep-xml.plist", "/shared.plist", "/keys-xml.plist", "/keys-binary.plist"}) {
        const QString path = tree.userAgents + QLatin1String(name);
        const QByteArray before = readFile(path);
        const auto error = StartupEdits::setDisabled(tree.layout, true, path);
        ASSERT_TRUE(error) << name;
        EXPECT_EQ(error->code, 1) << name;
        EXPECT_EQ(readFile(path), before) << name;
    }
}

// A job whose arguments are a long run of references to one string (a small file) reads in one pass over the
// array: the program makes as many lookups into libplist for a long array as for a short one.
TEST(StartupScan, ALongArgumentArrayIsReadAndRewrittenInOnePass) {
    // Builds in plain XML a job with one real program followed by the given number of empty
    // arguments.
    const auto xmlJob = [](int references) {
        return LaunchdTree::xmlPlist(labelEntry("org.t.arguments") +
                                     QStringLiteral("<key>ProgramArguments</key><array><string>/usr/local/bin/first"
                                                    "</string>") +
                                     QStringLiteral("<string></string>").repeated(references) +
                                     QStringLiteral("</array>"));
    };
    // Ignores the length, since the program found must be the same for a short and a long array.
    const auto first = [](int) { return QStringLiteral("/usr/local/bin/first"); };
    // What each reader found, for a short and for a long array; the lookups are counted around it.
    struct Reader {
        const char* label;
        std::function<QString(int references)> read;
        std::function<QString(int references)> expected;
    };
    const Reader readers[] = {
        {"job, binary", [](int n) { return LaunchdPlist::readJob(HostilePlists::manyArgumentsJob(n))->program; },
         first},
        {"job, XML", [&](int n) { return LaunchdPlist::readJob(xmlJob(n))->program; }, first},
        {"rewrite, binary",
         [](int n) {
             // Disables the job, then reads the new XML back and counts its empty arguments, so a
             // rewrite that dropped some would fail. For 10 references the answer is the program
             // followed by 10.
             const QByteArray xml =
                 LaunchdPlist::withDisabled(HostilePlists::manyArgumentsJob(n), true, StartupFiles::maxPlistBytes).xml;
             return LaunchdPlist::readJob(xml)->program + QLatin1Char(' ') +
                    QString::number(xml.count("<string></string>"));
         },
         [](int n) { return QStringLiteral("/usr/local/bin/first ") + QString::number(n); }},
        {"scan, binary",
         [](int n) {
             // A new tree for each call keeps the scan to a single file, so the two lengths can be
             // compared.
             LaunchdTree tree;
             tree.write(tree.userAgents, QStringLiteral("arguments.plist"), HostilePlists::manyArgumentsJob(n));
             const QList<StartupItem> items = StartupScanner::scan(tree.layout);
             // Any other number of items gives an empty string, which fails the comparison instead
             // of reading past the list.
             return items.size() == 1 ? items[0].executablePath.value_or(QString()) : QString();
         },
         first},
    };
    for (const Reader& reader : readers) {
        qint64 lookups[2] = {};
        // One lookup per argument would make the second count 4990 higher than the first, far from
        // the equality asked for below.
        const int lengths[2] = {10, 5000};
        for (int i = 0; i < 2; ++i) {
            // The counter is a running total, so only the difference around one read belongs to
            // that read. The expected text is built inside the same span but uses no libplist.
            const qint64 before = LibplistLookups::count();
            EXPECT_EQ(reader.read(lengths[i]).toStdString(), reader.expected(lengths[i]).toStdString())
                << reader.label << " " << lengths[i];
            lookups[i] = LibplistLookups::count() - before;
        }
        EXPECT_EQ(lookups[1], lookups[0]) << reader.label;
    }
}

TEST(StartupScan, ALinkedLaunchdFolderIsNeitherListedNorEdited) {
    LaunchdTree tree;
    const QString real = tree.outside + QStringLiteral("/agents");
    QDir().mkpath(real);
    const QString job = tree.writeXml(real, QStringLiteral("org.t.job.plist"), labelEntry("org.t.job"));
    const QByteArray before = readFile(job);
    // The real folder has to go first, because QFile::link does not replace an existing name.
    ASSERT_TRUE(QDir(tree.userAgents).removeRecursively());
    ASSERT_TRUE(QFile::link(real, tree.userAgents));
    // As text this path lies inside the launchd folder, so comparing prefixes alone would accept
    // it; only looking at the folder itself shows the link.
    const QString throughLink = tree.userAgents + QStringLiteral("/org.t.job.plist");

    EXPECT_TRUE(StartupScanner::scan(tree.layout).isEmpty());
    const auto disable = StartupEdits::setDisabled(tree.layout, true, throughLink);
    ASSERT_TRUE(disable);
    EXPECT_EQ(disable->code, 1);
    // The returned value is an error, so true here means that the removal was refused.
    EXPECT_TRUE(StartupEdits::removeJob(tree.layout, throughLink));
    EXPECT_EQ(readFile(job), before);
    // Both refusals come before launchctl is started, so the running job is left alone as well.
    EXPECT_TRUE(tree.launchctlRuns().isEmpty());
}

TEST(StartupScan, MissingFoldersContributeNothing) {
    LaunchdTree tree;
    // Removes the user's folder along with the home, leaving the daemon as the only job to find.
    QDir(tree.layout.home).removeRecursively();
    tree.writeXml(tree.systemDaemons, QStringLiteral("a.plist"), labelEntry("org.a.one"));
    const QList<StartupItem> items = StartupScanner::scan(tree.layout);
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items[0].source, daemonSource);

    // A copy of the layout, pointed at a daemons folder that does not exist, so even the remaining
    // job is out of reach and the list is empty.
    SystemLayout nowhere = tree.layout;
    nowhere.systemLaunchDaemons = tree.outside + QStringLiteral("/missing");
    EXPECT_TRUE(StartupScanner::scan(nowhere).isEmpty());
}

TEST(StartupScan, TheFoldersAreTheLaunchdLocationsUnderTheHome) {
    // Only the home is set, so the other paths checked are the defaults of SystemLayout. Nothing
    // is scanned, as these are the machine's real folders.
    SystemLayout layout;
    layout.home = QStringLiteral("/Users/ada");
    const QList<LaunchdFolder> folders = StartupScanner::folders(layout);
    ASSERT_EQ(folders.size(), 3);
    EXPECT_EQ(folders[0].path, QStringLiteral("/Users/ada/Library/LaunchAgents"));
    EXPECT_EQ(folders[1].path, QStringLiteral("/Library/LaunchAgents"));
    EXPECT_EQ(folders[2].path, QStringLiteral("/Library/LaunchDaemons"));
    EXPECT_EQ(layout.launchctl, QStringLiteral("/bin/launchctl"));
}

TEST(StartupNames, DisplayNamePrefersTheProgramThenTheLastLabelPieceThenTheFileName) {
    struct Case {
        const char* label;
        const char* program;
        const char* fileName;
        const char* expected;
    };
    // A program gives its last path component without the extension and with its case kept, and a
    // trailing slash is ignored. A label gives its last piece that is not empty, each word
    // capitalised and the rest lowered: helperTool becomes Helpertool, and com.x.last. gives Last.
    // A label of dots alone is returned as it is, and an empty one gives the file name unchanged.
    const Case cases[] = {
        {"com.x.y", "/Applications/Foo.app/Contents/MacOS/Foo", "f", "Foo"},
        {"com.x.y", "/usr/local/bin/agent.sh", "f", "agent"},
        {"com.x.y", "/opt/tool/", "f", "tool"},
        {"com.example.helperTool", "", "f", "Helpertool"},
        {"com.example.my helper", "", "f", "My Helper"},
        {"single", "", "f", "Single"},
        {"...", "", "f", "..."},
        {"", "", "file-name", "file-name"},
        {"com.x.last.", "", "f", "Last"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(StartupScanner::displayName(QString::fromUtf8(c.label), QString::fromUtf8(c.program),
                                              QString::fromUtf8(c.fileName)),
                  QString::fromUtf8(c.expected))
            << c.label << " | " << c.program;
    }
}

TEST(StartupNames, AppNameLooksForTheEnclosingBundleFirstAndUsesOnlyDottedLabels) {
    struct Case {
        const char* executable; // nullptr: none
        const char* label;
        const char* name;
        const char* expected;
    };
    // The innermost bundle wins, so the nested path gives Inner and not Outer. The .app suffix
    // must be in lower case: Thing.APP is passed over and the result is tool. An empty executable
    // behaves like a missing one. A label counts only with two or more pieces that are not empty,
    // so onepiece and ..solo.. both fall back to the item's name.
    const Case cases[] = {
        {"/Applications/Foo Bar.app/Contents/MacOS/run", "com.x.y", "run", "Foo Bar"},
        {"/Applications/Outer.app/Contents/Helpers/Inner.app/Contents/MacOS/h", "a.b", "h", "Inner"},
        {"/opt/Thing.APP/bin/tool.sh", "a.b", "tool", "tool"},
        {"/usr/local/bin/agent.sh", "com.x.y", "agent", "agent"},
        {"", "com.example.helperTool", "n", "Helpertool"},
        {nullptr, "com.example.helperTool", "n", "Helpertool"},
        {nullptr, "onepiece", "Onepiece name", "Onepiece name"},
        {nullptr, "..solo..", "Solo name", "Solo name"},
    };
    for (const Case& c : cases) {
        StartupItem item;
        // A null pointer leaves the optional unset, while an empty string sets it to an empty
        // path; the table needs both cases.
        if (c.executable)
            item.executablePath = QString::fromUtf8(c.executable);
        item.label = QString::fromUtf8(c.label);
        item.name = QString::fromUtf8(c.name);
        EXPECT_EQ(ContentView::startupAppName(item), QString::fromUtf8(c.expected)) << c.label;
    }
}

TEST(StartupNames, PlaceholdersAreTheTwoSampleAgentsOfThisProcess) {
    const QList<StartupItem> items = StartupItem::placeholders();
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0].name, QStringLiteral("Dropbox"));
    EXPECT_EQ(items[0].path, QStringLiteral("~/Library/LaunchAgents/com.dropbox.DropboxMacUpdate.agent.plist"));
    EXPECT_EQ(items[0].label, QStringLiteral("com.dropbox.DropboxMacUpdate.agent"));
    EXPECT_EQ(items[1].name, QStringLiteral("Slack"));
    EXPECT_EQ(items[1].path, QStringLiteral("~/Library/LaunchAgents/com.tinyspeck.slackmacgap.plist"));
    EXPECT_EQ(items[1].label, QStringLiteral("com.tinyspeck.slackmacgap"));
    for (const StartupItem& item : items) {
        EXPECT_EQ(item.source, QStringLiteral("LaunchAgent"));
        EXPECT_FALSE(item.executablePath.has_value());
        EXPECT_TRUE(item.enabled);
    }
    // Unlike scanned items, the samples keep their ids from one call to the next.
    EXPECT_EQ(StartupItem::placeholders()[0].id, items[0].id);
}
