#include "AppTree.h"
#include "FakeOsascript.h"

#include "apps/AdminSessionManager.h"
#include "platform/FreedesktopTrash.h"
#include "support/TestPlatform.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

bool isLink(const QString& path) {
    struct stat entry {};
    return ::lstat(QFile::encodeName(path).constData(), &entry) == 0 && S_ISLNK(entry.st_mode);
}

bool exists(const QString& path) {
    struct stat entry {};
    return ::lstat(QFile::encodeName(path).constData(), &entry) == 0;
}

QByteArray contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// The tool in its own folder, the items elsewhere, the home trash in this test's own data folder.
struct AdminTool : ::testing::Test {
    QTemporaryDir root;
    FakeOsascript tool{root.filePath(QStringLiteral("tool"))};
    QString items = root.filePath(QStringLiteral("items"));
    QString trashFolder = FreedesktopTrash::homeTrashFolder();
    SystemLayout layout = testLayout();
    FreedesktopTrash trash;
    AdminSessionManager session;

    void SetUp() override {
        layout.osascript = tool.path();
        ASSERT_TRUE(QDir().mkpath(items));
    }
    void TearDown() override { qunsetenv("APP_SANDBOX_CONTAINER_ID"); }

    QString item(const QString& name) const { return items + QLatin1Char('/') + name; }
    QString trashed(const QString& name) const { return trashFolder + QStringLiteral("/files/") + name; }
    QString info(const QString& name) const { return trashFolder + QStringLiteral("/info/") + name + ".trashinfo"; }
};

} // namespace

TEST(AdminScript, QuotesForTheShellThenEscapesForAppleScript) {
    EXPECT_EQ(AdminSessionManager::shellQuoted(QStringLiteral("it's.plist")), QStringLiteral(R"('it'\''s.plist')"));
    EXPECT_EQ(AdminSessionManager::shellQuoted(QStringLiteral("''")), QStringLiteral(R"(''\'''\''')"));
    EXPECT_EQ(AdminSessionManager::appleScriptEscaped(QStringLiteral(R"(a"b\c\")")), QStringLiteral(R"(a\"b\\c\\\")"));
    EXPECT_EQ(AdminSessionManager::moveScript(QStringLiteral(R"(/Apps/it's "X".app)"),
                                              QStringLiteral(R"(/T/files/it's "X".app)")),
              QStringLiteral(R"(do shell script "/bin/mv -n -T '/Apps/it'\\''s \"X\".app' )"
                             R"('/T/files/it'\\''s \"X\".app'" with administrator privileges)"));
    EXPECT_EQ(AdminSessionManager::activationScript(),
              QStringLiteral("do shell script \"true\" with prompt \"Tidewright a besoin des privilèges "
                             "administrateur pour activer le mode admin.\" with administrator privileges"));
}

TEST_F(AdminTool, ActivationFollowsTheToolsAnswer) {
    struct Case {
        int status;
        QByteArray errorOutput;
        bool accepted;
        std::optional<QString> error;
    };
    const Case cases[] = {
        {0, {}, true, std::nullopt},
        {1, "execution error: User canceled. (-128)\n", false,
         QStringLiteral("execution error: User canceled. (-128)")},
        {1, " \n\t", false, QStringLiteral("osascript a échoué (code 1).")},
        {2, "d\xc3\xa9j\xe0 vu\n", false, QStringLiteral("déj\uFFFD vu")},
    };
    for (const Case& c : cases) {
        tool.answerActivation(c.status, c.errorOutput);
        session.lastActivationError = QStringLiteral("stale");
        EXPECT_EQ(session.activate(layout.osascript), c.accepted) << c.status;
        EXPECT_EQ(session.lastActivationError, c.error) << c.status;
        EXPECT_FALSE(session.sessionActive);
    }
    const QList<QStringList> runs = tool.runs();
    ASSERT_EQ(runs.size(), 4);
    EXPECT_EQ(runs.first(), QStringList({QStringLiteral("-e"), AdminSessionManager::activationScript()}));
}

TEST_F(AdminTool, NoToolOrASandboxRefusesWithTheirOwnTexts) {
    EXPECT_FALSE(session.activate(root.filePath(QStringLiteral("absent/osascript"))));
    ASSERT_TRUE(session.lastActivationError);
    EXPECT_EQ(*session.lastActivationError,
              QStringLiteral("Exécution osascript impossible: le fichier « %1 » n’existe pas")
                  .arg(root.filePath(QStringLiteral("absent/osascript"))));

    qputenv("APP_SANDBOX_CONTAINER_ID", QByteArray());
    EXPECT_FALSE(session.activate(layout.osascript));
    EXPECT_EQ(session.lastActivationError,
              QStringLiteral("App Sandbox actif: le prompt admin via Apple Events peut être bloqué."));
    EXPECT_TRUE(tool.runs().isEmpty());
}

TEST_F(AdminTool, AHostileNameReachesTheCommandAsOneIntactArgument) {
    // Were the shell to read any of it, the canaries would appear in the command's working folder.
    const QString name = QStringLiteral("it's \"x\" $(touch canary) `touch canary2` back\\slash; a&b|c\nline.plist");
    AppTree::writeText(item(name), "payload");

    ASSERT_EQ(AdminSessionManager::moveItemToTrashAsAdmin(item(name), layout, trash), std::nullopt);

    EXPECT_FALSE(exists(item(name)));
    EXPECT_EQ(contents(trashed(name)), QByteArray("payload"));
    EXPECT_TRUE(contents(info(name)).contains("\nPath=" + QUrl::toPercentEncoding(item(name), "/") + '\n'));
    EXPECT_FALSE(exists(tool.sandboxHome() + QStringLiteral("/canary")));
    EXPECT_FALSE(exists(tool.sandboxHome() + QStringLiteral("/canary2")));
    const QList<QStringList> runs = tool.runs();
    ASSERT_EQ(runs.size(), 1);
    EXPECT_EQ(runs.first(),
              QStringList({QStringLiteral("-e"), AdminSessionManager::moveScript(item(name), trashed(name))}));
}

TEST_F(AdminTool, ASameNamedItemAlreadyInTheTrashSurvives) {
    AppTree::writeText(item(QStringLiteral("Report.app/Contents/old")), "first");
    ASSERT_EQ(AdminSessionManager::moveItemToTrashAsAdmin(item(QStringLiteral("Report.app")), layout, trash),
              std::nullopt);
    AppTree::writeText(item(QStringLiteral("Report.app/Contents/new")), "second");
    ASSERT_EQ(AdminSessionManager::moveItemToTrashAsAdmin(item(QStringLiteral("Report.app")), layout, trash),
              std::nullopt);

    EXPECT_EQ(contents(trashed(QStringLiteral("Report.app/Contents/old"))), QByteArray("first"));
    EXPECT_EQ(contents(trashed(QStringLiteral("Report.2.app/Contents/new"))), QByteArray("second"));
    EXPECT_TRUE(exists(info(QStringLiteral("Report.app"))));
    EXPECT_TRUE(exists(info(QStringLiteral("Report.2.app"))));
}

TEST_F(AdminTool, ASourceSwappedForALinkMovesAsTheLinkAndItsTargetStays) {
    AppTree::writeText(item(QStringLiteral("Victim/keep.txt")), "keep");
    AppTree::writeText(item(QStringLiteral("Tool.app/Contents/binary")), "bin");
    const QByteArray swap = "rm -rf '" + QFile::encodeName(item(QStringLiteral("Tool.app"))) + "' && ln -s '" +
                            QFile::encodeName(item(QStringLiteral("Victim"))) + "' '" +
                            QFile::encodeName(item(QStringLiteral("Tool.app"))) + "'\n";
    tool.runBeforeCommand(swap);

    ASSERT_EQ(AdminSessionManager::moveItemToTrashAsAdmin(item(QStringLiteral("Tool.app")), layout, trash),
              std::nullopt);

    EXPECT_TRUE(isLink(trashed(QStringLiteral("Tool.app"))));
    EXPECT_FALSE(exists(item(QStringLiteral("Tool.app"))));
    EXPECT_EQ(contents(item(QStringLiteral("Victim/keep.txt"))), QByteArray("keep"));
}

TEST_F(AdminTool, AFailedCommandGivesItsStatusAndLeavesNoTrace) {
    AppTree::writeText(item(QStringLiteral("Stuck.app/x")), "x");
    tool.failMoves(1);

    const auto error = AdminSessionManager::moveItemToTrashAsAdmin(item(QStringLiteral("Stuck.app")), layout, trash);

    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, 1);
    EXPECT_EQ(error->message, QStringLiteral("Échec du déplacement admin vers la corbeille (code 1)."));
    EXPECT_TRUE(exists(item(QStringLiteral("Stuck.app/x"))));
    EXPECT_TRUE(QDir(trashFolder + QStringLiteral("/info")).isEmpty());
}

TEST_F(AdminTool, NothingRunsForAnItemRootMayNotTouch) {
    AppTree::writeText(item(QStringLiteral("real")), "r");
    const QString cases[] = {
        QStringLiteral("relative/Tool.app"),
        items + QStringLiteral("/../items/real"),
        item(QStringLiteral("missing")),
        QStringLiteral("/"),
        layout.home,
        QFileInfo(layout.home).absolutePath(),
        QStringLiteral("/System/Applications/Mail.app"),
    };
    for (const QString& path : cases) {
        const auto error = AdminSessionManager::moveItemToTrashAsAdmin(path, layout, trash);
        ASSERT_TRUE(error) << path.toStdString();
        EXPECT_EQ(error->code, -1) << path.toStdString();
    }
    EXPECT_TRUE(tool.runs().isEmpty());
    EXPECT_TRUE(exists(item(QStringLiteral("real"))));
}

TEST_F(AdminTool, ATrashFolderThatIsALinkIsRefusedAndItsTargetUntouched) {
    const QString elsewhere = root.filePath(QStringLiteral("elsewhere"));
    ASSERT_TRUE(QDir().mkpath(elsewhere));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(trashFolder).absolutePath()));
    ASSERT_EQ(::symlink(QFile::encodeName(elsewhere).constData(), QFile::encodeName(trashFolder).constData()), 0);
    AppTree::writeText(item(QStringLiteral("Tool.app/x")), "x");

    const auto error = AdminSessionManager::moveItemToTrashAsAdmin(item(QStringLiteral("Tool.app")), layout, trash);

    ASSERT_TRUE(error);
    EXPECT_TRUE(tool.runs().isEmpty());
    EXPECT_TRUE(QDir(elsewhere).isEmpty());
    EXPECT_TRUE(exists(item(QStringLiteral("Tool.app/x"))));
}
