#include "apps/StartupScanner.h"
#include "apps/LaunchdPlist.h"
#include "startup/LaunchdTree.h"
#include "support/HostilePlists.h"

#include "app/ContentView.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <plist/plist.h>

#include <cstdlib>
#include <sys/stat.h>

namespace {

QString label(const char* value) {
    return QStringLiteral("<key>Label</key><string>%1</string>").arg(QString::fromUtf8(value));
}
QString program(const char* value) {
    return QStringLiteral("<key>Program</key><string>%1</string>").arg(QString::fromUtf8(value));
}
QString arguments(const char* first) {
    return QStringLiteral("<key>ProgramArguments</key><array><string>%1</string><string>--flag</string></array>")
        .arg(QString::fromUtf8(first));
}
QString disabled(const char* valueElement) {
    return QStringLiteral("<key>Disabled</key>") + QString::fromUtf8(valueElement);
}

struct Row {
    QString name;
    QString source;
    QString fileName;
    QString label;
    QString executable; // empty: none
    bool enabled;

    bool operator==(const Row&) const = default;
};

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
    tree.writeXml(u, QStringLiteral("com.example.sync.plist"), QString());
    tree.writeXml(u, QStringLiteral("d-true.plist"), label("org.t.zeta") + disabled("<true/>"));
    tree.writeXml(u, QStringLiteral("d-false.plist"), label("org.t.alpha") + disabled("<false/>"));
    tree.writeXml(u, QStringLiteral("d-one.plist"), label("org.t.beta") + disabled("<integer>1</integer>"));
    tree.writeXml(u, QStringLiteral("d-zero.plist"), label("org.t.gamma") + disabled("<integer>0</integer>"));
    tree.writeXml(u, QStringLiteral("d-yes.plist"), label("org.t.delta") + disabled("<string>YES</string>"));
    tree.write(
        u, QStringLiteral("binary.plist"),
        LaunchdTree::binaryPlist(label("org.t.bin") + arguments("/usr/local/bin/agent.sh") + disabled("<true/>")));
    tree.writeXml(u, QStringLiteral("empty-program.plist"),
                  label("org.t.emptyProgram") + program("") + arguments("/usr/bin/other"));
    tree.writeXml(u, QStringLiteral("wrong-types.plist"),
                  QStringLiteral("<key>Label</key><integer>4</integer><key>Program</key><array/>"
                                 "<key>ProgramArguments</key><array><integer>1</integer></array>"));
    tree.writeXml(u, QStringLiteral("apple-label.plist"), label("com.apple.mine"));
    tree.writeXml(u, QStringLiteral("apple-program.plist"), label("org.t.sys") + arguments("/System/Library/x"));
    tree.write(u, QStringLiteral("broken.plist"), QByteArrayLiteral("<?xml version=\"1.0\"?><plist><dict><key>"));
    QDir(u).mkdir(QStringLiteral("folder.plist"));
    tree.writeXml(u, QStringLiteral("UPPER.PLIST"), label("org.t.upper"));
    tree.writeXml(u, QStringLiteral(".hidden.plist"), label("org.t.hidden"));
    tree.writeXml(u, QStringLiteral("notes.txt"), label("org.t.notes"));
    tree.writeXml(u, QStringLiteral("Twin.plist"), label("org.t.twinUpper"));
    tree.writeXml(u, QStringLiteral("twin.plist"), label("org.t.twinLower"));
    const QString target = tree.writeXml(tree.outside, QStringLiteral("target.plist"), label("org.t.linked"));
    QFile::link(target, u + QStringLiteral("/link.plist"));

    tree.writeXml(tree.systemAgents, QStringLiteral("helper.plist"),
                  label("org.vendor.helper") + program("/Applications/Foo Bar.app/Contents/MacOS/run"));
    tree.writeXml(tree.systemDaemons, QStringLiteral("com.apple.d.plist"), label("com.apple.d"));
    tree.writeXml(tree.systemDaemons, QStringLiteral("vendor.plist"),
                  label("org.vendor.daemon") + program("/opt/vendor/daemon") + disabled("<false/>"));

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
    for (const StartupItem& item : items)
        EXPECT_TRUE(item.path.startsWith(tree.userAgents + QLatin1Char('/')) ||
                    item.path.startsWith(tree.systemAgents + QLatin1Char('/')) ||
                    item.path.startsWith(tree.systemDaemons + QLatin1Char('/')));
    EXPECT_NE(items[0].id, StartupScanner::scan(tree.layout)[0].id);
}

// A list refused for what it would build (a nesting too deep, or one megabyte of data copied once per reference)
// reads as an unreadable one and is never rewritten.
TEST(StartupScan, DeeplyNestedOverSharedAndPipedPlistsReadAsUnreadable) {
    LaunchdTree tree;
    tree.write(tree.userAgents, QStringLiteral("deep-binary.plist"), HostilePlists::nestedBinary(200000));
    tree.write(tree.userAgents, QStringLiteral("shared.plist"), HostilePlists::sharedDataJob(40, 1024 * 1024));
    tree.write(tree.userAgents, QStringLiteral("deep-xml.plist"), HostilePlists::nestedXmlJob(200000));
    tree.write(tree.userAgents, QStringLiteral("shallow.plist"), HostilePlists::nestedXmlJob(8));
    ASSERT_EQ(::mkfifo(QFile::encodeName(tree.userAgents + QStringLiteral("/pipe.plist")).constData(), 0600), 0);
    const QList<Row> expected = {
        {QStringLiteral("Deep"), user, QStringLiteral("shallow.plist"), QStringLiteral("org.t.deep"), none, true},
        {QStringLiteral("Deep-binary"), user, QStringLiteral("deep-binary.plist"), QStringLiteral("deep-binary"), none,
         true},
        {QStringLiteral("Deep-xml"), user, QStringLiteral("deep-xml.plist"), QStringLiteral("deep-xml"), none, true},
        {QStringLiteral("Pipe"), user, QStringLiteral("pipe.plist"), QStringLiteral("pipe"), none, true},
        {QStringLiteral("Shared"), user, QStringLiteral("shared.plist"), QStringLiteral("shared"), none, true},
    };
    EXPECT_EQ(rows(StartupScanner::scan(tree.layout)), expected);

    for (const char* name : {"/deep-xml.plist", "/shared.plist"}) {
        const QString path = tree.userAgents + QLatin1String(name);
        const QByteArray before = readFile(path);
        const auto error = StartupScanner::setDisabled(tree.layout, true, path);
        ASSERT_TRUE(error) << name;
        EXPECT_EQ(error->code, 1) << name;
        EXPECT_EQ(readFile(path), before) << name;
    }
}

TEST(StartupScan, ALinkedLaunchdFolderIsNeitherListedNorEdited) {
    LaunchdTree tree;
    const QString real = tree.outside + QStringLiteral("/agents");
    QDir().mkpath(real);
    const QString job = tree.writeXml(real, QStringLiteral("org.t.job.plist"), label("org.t.job"));
    const QByteArray before = readFile(job);
    ASSERT_TRUE(QDir(tree.userAgents).removeRecursively());
    ASSERT_TRUE(QFile::link(real, tree.userAgents));
    const QString throughLink = tree.userAgents + QStringLiteral("/org.t.job.plist");

    EXPECT_TRUE(StartupScanner::scan(tree.layout).isEmpty());
    const auto disable = StartupScanner::setDisabled(tree.layout, true, throughLink);
    ASSERT_TRUE(disable);
    EXPECT_EQ(disable->code, 1);
    EXPECT_TRUE(StartupScanner::removeJob(tree.layout, throughLink));
    EXPECT_EQ(readFile(job), before);
    EXPECT_TRUE(tree.launchctlRuns().isEmpty());
}

TEST(StartupScan, MissingFoldersContributeNothing) {
    LaunchdTree tree;
    QDir(tree.layout.home).removeRecursively();
    tree.writeXml(tree.systemDaemons, QStringLiteral("a.plist"), label("org.a.one"));
    const QList<StartupItem> items = StartupScanner::scan(tree.layout);
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items[0].source, daemonSource);

    SystemLayout nowhere = tree.layout;
    nowhere.systemLaunchDaemons = tree.outside + QStringLiteral("/missing");
    EXPECT_TRUE(StartupScanner::scan(nowhere).isEmpty());
}

TEST(StartupScan, TheFoldersAreTheLaunchdLocationsUnderTheHome) {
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
    EXPECT_EQ(StartupItem::placeholders()[0].id, items[0].id);
}

namespace {

// Every key of the dictionary but "Disabled", as XML, so two files can be compared key by key.
QByteArray withoutDisabled(const QByteArray& data) {
    plist_t root = nullptr;
    plist_from_memory(data.constData(), uint32_t(data.size()), &root);
    if (!root)
        return QByteArrayLiteral("<unreadable>");
    plist_dict_remove_item(root, "Disabled");
    char* xml = nullptr;
    uint32_t length = 0;
    plist_to_xml(root, &xml, &length);
    QByteArray result(xml, qsizetype(length));
    std::free(xml);
    plist_free(root);
    return result;
}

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
    for (const bool binary : {false, true}) {
        LaunchdTree tree;
        const QByteArray original = binary ? LaunchdTree::binaryPlist(richBody) : LaunchdTree::xmlPlist(richBody);
        const QString path = tree.write(tree.userAgents, QStringLiteral("rich.plist"), original);
        ::chmod(QFile::encodeName(path).constData(), 0600);

        ASSERT_FALSE(StartupScanner::setDisabled(tree.layout, true, path)) << binary;
        QByteArray written = readFile(path);
        EXPECT_TRUE(written.startsWith("<?xml")) << binary;
        EXPECT_TRUE(LaunchdPlist::readJob(written)->disabled);
        EXPECT_EQ(withoutDisabled(written), withoutDisabled(original));

        ASSERT_FALSE(StartupScanner::setDisabled(tree.layout, false, path));
        written = readFile(path);
        EXPECT_TRUE(written.contains("<key>Disabled</key>\n\t<false/>")) << written.constData();
        EXPECT_EQ(withoutDisabled(written), withoutDisabled(original));

        struct stat info {};
        ::stat(QFile::encodeName(path).constData(), &info);
        EXPECT_EQ(info.st_mode & 0777, 0600u);
        EXPECT_EQ(QDir(tree.userAgents).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  QStringList{QStringLiteral("rich.plist")});
    }
}

TEST(StartupEdits, ReadAndWriteFailuresGiveTheTwoErrorsAndLeaveTheFileAlone) {
    LaunchdTree tree;
    const QString broken = tree.write(tree.systemDaemons, QStringLiteral("broken.plist"), "not a plist");
    const QString array = tree.write(tree.systemDaemons, QStringLiteral("array.plist"),
                                     "<plist version=\"1.0\"><array><string>x</string></array></plist>");
    for (const QString& path : {broken, array, tree.systemDaemons + QStringLiteral("/missing.plist")}) {
        const auto error = StartupScanner::setDisabled(tree.layout, true, path);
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
        FileSizeLimit limit;
        error = StartupScanner::setDisabled(tree.layout, true, good);
    }
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, 2);
    EXPECT_EQ(error->description, QStringLiteral("Impossible d'écrire le plist"));
    EXPECT_EQ(readFile(good), before);
    EXPECT_EQ(QDir(tree.systemDaemons).entryList(QDir::Files | QDir::Hidden).size(), 3);
}

TEST(StartupEdits, OnlyFilesDirectlyInsideALaunchdFolderAreEditedNeverThroughALink) {
    LaunchdTree tree;
    const QString target = tree.writeXml(tree.outside, QStringLiteral("target.plist"), label("org.t.target"));
    const QString link = tree.userAgents + QStringLiteral("/link.plist");
    QFile::link(target, link);
    QDir(tree.userAgents).mkdir(QStringLiteral("sub"));
    tree.writeXml(tree.userAgents + QStringLiteral("/sub"), QStringLiteral("nested.plist"), label("org.t.n"));
    QDir().mkpath(tree.layout.home + QStringLiteral("/~/Library/LaunchAgents"));
    tree.writeXml(tree.layout.home + QStringLiteral("/~/Library/LaunchAgents"), QStringLiteral("rel.plist"),
                  label("org.t.rel"));
    const QString previousDirectory = QDir::currentPath();
    QDir::setCurrent(tree.layout.home); // so the relative paths below would name real files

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
        const auto error = StartupScanner::setDisabled(tree.layout, true, path);
        ASSERT_TRUE(error) << path.toStdString();
        EXPECT_EQ(error->code, 1) << path.toStdString();
        EXPECT_TRUE(StartupScanner::removeJob(tree.layout, path) || path == link) << path.toStdString();
    }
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
    const auto refused = StartupScanner::removeJob(tree.layout, folder);
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->description, QStringLiteral("N'est pas un fichier"));
    EXPECT_TRUE(QFileInfo(folder).isDir());
    EXPECT_TRUE(tree.launchctlRuns().isEmpty());

    const QString gone = tree.userAgents + QStringLiteral("/gone.plist");
    const auto missing = StartupScanner::removeJob(tree.layout, gone);
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->description, QStringLiteral("Fichier introuvable"));
    EXPECT_EQ(tree.launchctlRuns(), QStringList{QStringLiteral("unload ") + gone + QStringLiteral(" absent")});
}

TEST(StartupEdits, LaunchctlGetsTheVerbThenThePathAndReportsItsExitStatus) {
    LaunchdTree tree;
    const QString path = tree.writeXml(tree.systemAgents, QStringLiteral("a b.plist"), label("org.t.ab"));
    EXPECT_FALSE(StartupScanner::runLaunchctl(tree.layout, path, QStringLiteral("load"))); // the fake exits 3
    EXPECT_EQ(tree.launchctlRuns(), QStringList{QStringLiteral("load ") + path + QStringLiteral(" present")});
    tree.removeLaunchctl();
    EXPECT_FALSE(StartupScanner::runLaunchctl(tree.layout, path, QStringLiteral("unload")));
}

TEST(StartupEdits, ANameThatIsNotUtf8IsListedEditedAndRemovedAsItsOwnBytes) {
    LaunchdTree tree;
    // Decoded loosely, the two invalid bytes and the valid replacement character all read as "job-\uFFFD".
    const QString raw = tree.writeNamed(tree.userAgents, "job-\xff.plist", LaunchdTree::xmlPlist(label("org.t.raw")));
    const QString other =
        tree.writeNamed(tree.userAgents, "job-\xfe.plist", LaunchdTree::xmlPlist(label("org.t.other")));
    const QString twin =
        tree.writeNamed(tree.userAgents, "job-\xef\xbf\xbd.plist", LaunchdTree::xmlPlist(label("org.t.twin")));
    const QByteArray otherBefore = readFile(other);
    const QByteArray twinBefore = readFile(twin);

    const QList<StartupItem> items = StartupScanner::scan(tree.layout);
    QStringList labels;
    for (const StartupItem& item : items) {
        labels.append(item.label);
        EXPECT_TRUE(fileExists(item.path)) << item.label.toStdString();
    }
    EXPECT_EQ(labels,
              (QStringList{QStringLiteral("org.t.other"), QStringLiteral("org.t.raw"), QStringLiteral("org.t.twin")}));
    ASSERT_EQ(items.size(), 3);
    EXPECT_EQ(items[1].path, raw);
    EXPECT_EQ(items[1].name, QStringLiteral("Raw"));

    ASSERT_FALSE(StartupScanner::setDisabled(tree.layout, true, raw));
    EXPECT_TRUE(LaunchdPlist::readJob(readFile(raw))->disabled);
    ASSERT_FALSE(StartupScanner::removeJob(tree.layout, raw));
    EXPECT_FALSE(fileExists(raw));
    EXPECT_EQ(readFile(twin), twinBefore);
    EXPECT_EQ(readFile(other), otherBefore);
    // launchctl is handed its path as UTF-8, which would name the twin: it is not asked about this job at all.
    EXPECT_TRUE(tree.launchctlRuns().isEmpty());
    EXPECT_FALSE(StartupScanner::runLaunchctl(tree.layout, other, QStringLiteral("load")));
    EXPECT_TRUE(tree.launchctlRuns().isEmpty());
}
