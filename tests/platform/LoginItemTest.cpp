/*
 * Checks the desktop entry that starts the program at login: first how a path is quoted for its
 * Exec line, then how the entry is written, recognised and removed. The fixture points
 * XDG_CONFIG_HOME at a temporary folder before each test body runs, so items made there work on
 * that folder and not on the user's own. The variable belongs to the whole process, so tests using
 * it must not run side by side in one process.
 */
#include "platform/XdgAutostartLoginItem.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

struct AutostartFolder : ::testing::Test {
    QTemporaryDir root;
    // Read while the fixture is constructed, which is before SetUp overwrites the variable.
    QByteArray savedConfigHome = qgetenv("XDG_CONFIG_HOME");
    // Holds a space and each character the quoting has to treat: double quote, dollar, percent,
    // backtick and backslash.
    const QString executable = QStringLiteral("/opt/My \"Tide\" $HOME/100% `x`/bin\\tidewright");

    // The config folder is only named, not created, so enabling has to make the missing folders.
    void SetUp() override { qputenv("XDG_CONFIG_HOME", QFile::encodeName(root.filePath(QStringLiteral("config")))); }
    void TearDown() override { qputenv("XDG_CONFIG_HOME", savedConfigHome); }

    QString entry() const { return root.filePath(QStringLiteral("config/autostart/tidewright.desktop")); }

    // A missing or unreadable file gives the same empty result as an empty one.
    static QByteArray contents(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    static void writeFile(const QString& path, const QByteArray& bytes) {
        // A failed ASSERT leaves only this helper, not the test that called it.
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    // lstat looks at the link itself, where QFileInfo::exists would follow it and answer for its
    // target.
    static bool isLink(const QString& path) {
        struct stat status {};
        return ::lstat(QFile::encodeName(path).constData(), &status) == 0 && S_ISLNK(status.st_mode);
    }
};

} // namespace

// Quoting comes first, then the escaping of desktop file strings, which doubles each backslash the
// quoting added. So a double quote gets two backslashes before it and a single backslash becomes
// four. A percent sign is doubled so it is not read as a field code, and a line break becomes \n,
// so a path cannot add a second Exec line.
TEST(AutostartExec, QuotesThePathForBothEscapingRules) {
    const struct {
        QString path;
        QString exec;
    } cases[] = {
        {QStringLiteral("/usr/bin/tidewright"), QStringLiteral(R"("/usr/bin/tidewright")")},
        {QStringLiteral("/opt/Tide Wright/run"), QStringLiteral(R"("/opt/Tide Wright/run")")},
        {QStringLiteral(R"(/a"b)"), QStringLiteral(R"("/a\\"b")")},
        {QStringLiteral("/a`b$c"), QStringLiteral(R"("/a\\`b\\$c")")},
        {QStringLiteral(R"(/a\b)"), QStringLiteral(R"("/a\\\\b")")},
        {QStringLiteral("/100%/run %f"), QStringLiteral(R"("/100%%/run %%f")")},
        {QStringLiteral("/a\nExec=/bin/evil"), QStringLiteral(R"("/a\nExec=/bin/evil")")},
        {QStringLiteral("/caf\u00e9/\u6f6e"), QStringLiteral("\"/caf\u00e9/\u6f6e\"")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(XdgAutostartLoginItem::execValue(c.path), c.exec) << c.path.toStdString();
}

TEST_F(AutostartFolder, EnablingWritesTheEntryAndDisablingRemovesIt) {
    XdgAutostartLoginItem item(executable);
    EXPECT_EQ(item.entryPath(), entry());
    EXPECT_FALSE(item.isEnabled());

    ASSERT_TRUE(item.setEnabled(true));
    EXPECT_TRUE(item.isEnabled());
    EXPECT_EQ(contents(entry()), QByteArray("[Desktop Entry]\nType=Application\nName=Tidewright\n"
                                            R"(Exec="/opt/My \\"Tide\\" \\$HOME/100%% \\`x\\`/bin\\\\tidewright")"
                                            "\n"));
    // Enabling twice must succeed and leave the entry valid, just as disabling without an entry
    // does below.
    ASSERT_TRUE(item.setEnabled(true));
    EXPECT_TRUE(item.isEnabled());

    ASSERT_TRUE(item.setEnabled(false));
    EXPECT_FALSE(QFileInfo::exists(entry()));
    EXPECT_FALSE(item.isEnabled());
    EXPECT_TRUE(item.setEnabled(false));
}

TEST_F(AutostartFolder, OnlyOurOwnEntryCountsAndEnablingReplacesAnyOther) {
    XdgAutostartLoginItem item(executable);
    writeFile(entry(), "[Desktop Entry]\nType=Application\nName=Tidewright\nExec=/somewhere/else\n");
    EXPECT_FALSE(item.isEnabled());
    // Even the item for this very path does not count the entry as its own, because it would have
    // written the path in quotes.
    EXPECT_FALSE(XdgAutostartLoginItem(QStringLiteral("/somewhere/else")).isEnabled());
    ASSERT_TRUE(item.setEnabled(true));
    EXPECT_TRUE(item.isEnabled());
    EXPECT_FALSE(XdgAutostartLoginItem(QStringLiteral("/somewhere/else")).isEnabled());
}

TEST_F(AutostartFolder, ALinkInPlaceOfTheEntryIsReplacedOrRemovedNeverWrittenThrough) {
    XdgAutostartLoginItem item(executable);
    const QString outside = root.filePath(QStringLiteral("outside.desktop"));
    writeFile(outside, "untouched");
    ASSERT_TRUE(QDir().mkpath(QFileInfo(entry()).absolutePath()));
    ASSERT_EQ(::symlink(QFile::encodeName(outside).constData(), QFile::encodeName(entry()).constData()), 0);
    EXPECT_FALSE(item.isEnabled());

    ASSERT_TRUE(item.setEnabled(true));
    EXPECT_FALSE(isLink(entry()));
    EXPECT_TRUE(item.isEnabled());
    EXPECT_EQ(contents(outside), QByteArray("untouched"));

    // Clears the path first, since symlink fails where something already exists.
    ASSERT_TRUE(item.setEnabled(false));
    ASSERT_EQ(::symlink(QFile::encodeName(outside).constData(), QFile::encodeName(entry()).constData()), 0);
    ASSERT_TRUE(item.setEnabled(false));
    EXPECT_FALSE(isLink(entry()));
    EXPECT_EQ(contents(outside), QByteArray("untouched"));
}
