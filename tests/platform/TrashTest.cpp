/*
 * Checks how FreedesktopTrash puts items into a freedesktop home trash and how TrashSlots numbers
 * names that collide. Tests on the fixture call moveToTrash or reserveSlot and then look at the
 * two halves of a trashed entry: the item under files and its record under info. The fixture
 * redirects XDG_DATA_HOME before each test body, so the trash and the items share one temporary
 * folder. Links and odd file names are inspected with POSIX calls, because Qt's existence checks
 * follow links and its strings can lose bytes.
 */
#include "platform/FreedesktopTrash.h"
#include "platform/StoragePaths.h"
#include "platform/TrashSlots.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Each test gets its own trash: XDG_DATA_HOME points into a fresh folder on the same volume as the items.
struct TrashFolder : ::testing::Test {
    QTemporaryDir root;
    // Read while the fixture is constructed, before SetUp overwrites the variable.
    QByteArray savedDataHome = qgetenv("XDG_DATA_HOME");
    FreedesktopTrash trash;

    void SetUp() override {
        // Only data and items are made here; data/Trash stays absent, so the trash code has to
        // create it, and a test can put a link in its place first.
        ASSERT_TRUE(QDir(root.path()).mkpath(QStringLiteral("data")));
        ASSERT_TRUE(QDir(root.path()).mkpath(QStringLiteral("items")));
        qputenv("XDG_DATA_HOME", QFile::encodeName(root.filePath(QStringLiteral("data"))));
    }
    void TearDown() override { qputenv("XDG_DATA_HOME", savedDataHome); }

    QString item(const QString& name) const { return root.filePath(QStringLiteral("items/") + name); }
    QString trashed(const QString& part) const { return root.filePath(QStringLiteral("data/Trash/") + part); }

    // A failed ASSERT here ends only this helper; the test that called it runs on with the failure
    // recorded.
    void writeFile(const QString& path, const QByteArray& contents) const {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(contents);
    }
    // Uses lstat, which looks at the link itself, so a link whose target is gone still counts;
    // QFileInfo::exists would report it as missing.
    static bool isLink(const QString& path) {
        struct stat entry {};
        return ::lstat(QFile::encodeName(path).constData(), &entry) == 0 && S_ISLNK(entry.st_mode);
    }
};

} // namespace

TEST_F(TrashFolder, AFileAndAFolderGoUnderFilesWithAnInfoEntry) {
    writeFile(item(QStringLiteral("notes.txt")), "keep me");
    ASSERT_TRUE(QDir().mkpath(item(QStringLiteral("album/inner"))));

    const TrashOutcome file = trash.moveToTrash(item(QStringLiteral("notes.txt")));
    ASSERT_TRUE(file.moved) << file.error.toStdString();
    EXPECT_EQ(file.trashedPath, trashed(QStringLiteral("files/notes.txt")));
    EXPECT_FALSE(QFileInfo::exists(item(QStringLiteral("notes.txt"))));
    QFile moved(file.trashedPath);
    ASSERT_TRUE(moved.open(QIODevice::ReadOnly));
    EXPECT_EQ(moved.readAll(), QByteArray("keep me"));
    QFile info(trashed(QStringLiteral("info/notes.txt.trashinfo")));
    ASSERT_TRUE(info.open(QIODevice::ReadOnly));
    const QByteArray infoText = info.readAll();
    EXPECT_TRUE(infoText.startsWith("[Trash Info]\n"));
    // Compares the path unencoded, which holds while the temporary folder's path has no byte that
    // percent-encoding would change.
    EXPECT_TRUE(infoText.contains("\nPath=" + QFile::encodeName(item(QStringLiteral("notes.txt"))) + '\n'));
    EXPECT_TRUE(infoText.contains("\nDeletionDate="));

    const TrashOutcome folder = trash.moveToTrash(item(QStringLiteral("album")));
    ASSERT_TRUE(folder.moved) << folder.error.toStdString();
    EXPECT_TRUE(QFileInfo(trashed(QStringLiteral("files/album/inner"))).isDir());
    EXPECT_TRUE(QFileInfo::exists(trashed(QStringLiteral("info/album.trashinfo"))));
}

TEST_F(TrashFolder, ALinkIsTrashedAsTheLinkAndItsTargetStays) {
    writeFile(item(QStringLiteral("target.txt")), "target");
    ASSERT_TRUE(QDir().mkpath(item(QStringLiteral("folder"))));
    writeFile(item(QStringLiteral("folder/inside.txt")), "inside");
    // The link text is relative, so the link stops resolving once it sits under data/Trash/files.
    // That is why the loop asks isLink about the trashed path and not whether it exists.
    ASSERT_EQ(::symlink("target.txt", QFile::encodeName(item(QStringLiteral("to-file"))).constData()), 0);
    ASSERT_EQ(::symlink("folder", QFile::encodeName(item(QStringLiteral("to-folder"))).constData()), 0);

    for (const QString& name : {QStringLiteral("to-file"), QStringLiteral("to-folder")}) {
        const TrashOutcome outcome = trash.moveToTrash(item(name));
        ASSERT_TRUE(outcome.moved) << name.toStdString() << ": " << outcome.error.toStdString();
        EXPECT_TRUE(isLink(outcome.trashedPath)) << name.toStdString();
        EXPECT_FALSE(QFileInfo::exists(item(name)) || isLink(item(name))) << name.toStdString();
    }
    EXPECT_TRUE(QFileInfo(item(QStringLiteral("target.txt"))).isFile());
    EXPECT_TRUE(QFileInfo(item(QStringLiteral("folder/inside.txt"))).isFile());
}

TEST_F(TrashFolder, WhatCannotBeMovedStaysAndSaysWhy) {
    // A null path must fail like a missing one: with an error text and no trashed path.
    for (const QString& path : {item(QStringLiteral("missing")), QString()}) {
        const TrashOutcome outcome = trash.moveToTrash(path);
        EXPECT_FALSE(outcome.moved) << path.toStdString();
        EXPECT_FALSE(outcome.error.isEmpty()) << path.toStdString();
        EXPECT_TRUE(outcome.trashedPath.isEmpty()) << path.toStdString();
    }
}

// A broken link and a link to another volume are links on this volume: they go to the home trash as they are, and
// nothing appears in a trash on the target's volume.
TEST_F(TrashFolder, BrokenAndFarLinksGoToTheHomeTrashAsLinks) {
    ASSERT_EQ(::symlink("absent", QFile::encodeName(item(QStringLiteral("broken"))).constData()), 0);
    const TrashOutcome broken = trash.moveToTrash(item(QStringLiteral("broken")));
    ASSERT_TRUE(broken.moved) << broken.error.toStdString();
    EXPECT_TRUE(isLink(broken.trashedPath));
    EXPECT_FALSE(isLink(item(QStringLiteral("broken"))));

    QTemporaryDir elsewhere(QStringLiteral("/dev/shm/tidewright-trash-XXXXXX"));
    struct stat here {
    }, there{};
    // The far half needs two device numbers that differ; without /dev/shm, or with the temporary
    // folder on the same volume, the test is skipped here, after the broken link has been checked.
    if (!elsewhere.isValid() || ::stat(QFile::encodeName(root.path()).constData(), &here) != 0 ||
        ::stat(QFile::encodeName(elsewhere.path()).constData(), &there) != 0 || here.st_dev == there.st_dev)
        GTEST_SKIP() << "no second volume to link to";
    writeFile(elsewhere.filePath(QStringLiteral("far.txt")), "far");
    ASSERT_EQ(::symlink(QFile::encodeName(elsewhere.filePath(QStringLiteral("far.txt"))).constData(),
                        QFile::encodeName(item(QStringLiteral("far-link"))).constData()),
              0);

    // The per-user trash at the top of a volume is named after the user id, as in
    // /dev/shm/.Trash-1000 for id 1000. The machine may already have one, so the test compares its
    // presence before and after instead of demanding that it is absent.
    const QString farTrash = QStorageInfo(elsewhere.path()).rootPath() + QStringLiteral("/.Trash-%1").arg(::getuid());
    const bool farTrashExisted = QFileInfo::exists(farTrash);

    const TrashOutcome outcome = trash.moveToTrash(item(QStringLiteral("far-link")));
    ASSERT_TRUE(outcome.moved) << outcome.error.toStdString();
    EXPECT_TRUE(isLink(outcome.trashedPath));
    EXPECT_EQ(QFileInfo::exists(farTrash), farTrashExisted);
    EXPECT_TRUE(QFileInfo(elsewhere.filePath(QStringLiteral("far.txt"))).isFile());
}

TEST(TrashSlots, DuplicatesAreNumberedBeforeTheFirstDot) {
    // Number 1 leaves the name alone. From 2 on the number goes before the first dot that is not
    // the leading one: archive.tar.gz with 3 gives archive.3.tar.gz, and .config.bak with 4 gives
    // .config.4.bak. Without such a dot it goes at the end, as in Report.2 and .profile.2.
    const struct {
        const char* name;
        int n;
        const char* expected;
    } cases[] = {
        {"notes.txt", 1, "notes.txt"},   {"notes.txt", 2, "notes.2.txt"}, {"archive.tar.gz", 3, "archive.3.tar.gz"},
        {"Report", 2, "Report.2"},       {".profile", 2, ".profile.2"},   {".config.bak", 4, ".config.4.bak"},
        {"Tool.app", 12, "Tool.12.app"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TrashSlots::numberedName(QString::fromUtf8(c.name), c.n), QString::fromUtf8(c.expected)) << c.name;
}

TEST_F(TrashFolder, ASameNamedItemNeverReplacesWhatIsInTheTrash) {
    writeFile(item(QStringLiteral("notes.txt")), "first");
    ASSERT_TRUE(trash.moveToTrash(item(QStringLiteral("notes.txt"))).moved);
    // An entry without its info record, as another program may leave one, keeps its name too.
    ASSERT_EQ(::symlink("nowhere", QFile::encodeName(trashed(QStringLiteral("files/notes.2.txt"))).constData()), 0);
    writeFile(item(QStringLiteral("notes.txt")), "second");

    const TrashOutcome second = trash.moveToTrash(item(QStringLiteral("notes.txt")));

    ASSERT_TRUE(second.moved) << second.error.toStdString();
    // notes.txt is taken by the first file and notes.2.txt by the dangling link, so 3 is the first
    // free number. A check that follows links would take notes.2.txt for free.
    EXPECT_EQ(second.trashedPath, trashed(QStringLiteral("files/notes.3.txt")));
    QFile first(trashed(QStringLiteral("files/notes.txt")));
    ASSERT_TRUE(first.open(QIODevice::ReadOnly));
    EXPECT_EQ(first.readAll(), QByteArray("first"));
    EXPECT_TRUE(isLink(trashed(QStringLiteral("files/notes.2.txt"))));
    EXPECT_TRUE(QFileInfo::exists(trashed(QStringLiteral("info/notes.3.txt.trashinfo"))));
    EXPECT_FALSE(QFileInfo::exists(trashed(QStringLiteral("info/notes.2.txt.trashinfo"))));
}

TEST_F(TrashFolder, ASlotIsAFreeNameWithItsInfoInAFolderOfThisUser) {
    const QString path = item(QStringLiteral("Tool.app"));
    // Reserving writes the info record and creates nothing at the destination; the move itself is
    // left to the caller.
    const TrashSlot slot = trash.reserveSlot(path);

    ASSERT_TRUE(slot.isValid()) << slot.error.toStdString();
    EXPECT_EQ(slot.destination, trashed(QStringLiteral("files/Tool.app")));
    EXPECT_FALSE(QFileInfo::exists(slot.destination));
    QFile info(slot.infoPath);
    ASSERT_TRUE(info.open(QIODevice::ReadOnly));
    EXPECT_TRUE(info.readAll().contains("\nPath=" + QFile::encodeName(path) + '\n'));
    struct stat folder {};
    ASSERT_EQ(::lstat(QFile::encodeName(trashed(QString())).constData(), &folder), 0);
    // Expects the trash folder to be closed to other users (0700) and owned by the effective user.
    EXPECT_EQ(folder.st_mode & 0777, 0700u);
    EXPECT_EQ(folder.st_uid, ::geteuid());

    // No file exists under either name, so the info record alone holds Tool.app and the second
    // request gets Tool.2.app. Releasing the first slot deletes its record and frees the name,
    // although Tool.2.app is still reserved.
    EXPECT_EQ(trash.reserveSlot(path).destination, trashed(QStringLiteral("files/Tool.2.app")));
    trash.releaseSlot(slot);
    EXPECT_FALSE(QFileInfo::exists(slot.infoPath));
    EXPECT_EQ(trash.reserveSlot(path).destination, trashed(QStringLiteral("files/Tool.app")));
}

TEST_F(TrashFolder, ATrashFolderThatIsALinkIsNeverUsed) {
    ASSERT_TRUE(QDir(root.path()).mkpath(QStringLiteral("elsewhere")));
    ASSERT_EQ(::symlink(QFile::encodeName(root.filePath(QStringLiteral("elsewhere"))).constData(),
                        QFile::encodeName(root.filePath(QStringLiteral("data/Trash"))).constData()),
              0);
    writeFile(item(QStringLiteral("notes.txt")), "stay");

    // Both calls must refuse before writing anything: the link's target stays empty, without even
    // a files or info folder.
    EXPECT_FALSE(trash.reserveSlot(item(QStringLiteral("notes.txt"))).isValid());
    const TrashOutcome outcome = trash.moveToTrash(item(QStringLiteral("notes.txt")));
    EXPECT_FALSE(outcome.moved);
    EXPECT_FALSE(outcome.error.isEmpty());
    EXPECT_TRUE(QFileInfo(item(QStringLiteral("notes.txt"))).isFile());
    EXPECT_TRUE(QDir(root.filePath(QStringLiteral("elsewhere"))).isEmpty());
}

TEST_F(TrashFolder, ANameThatIsNotUtf8MovesItselfNeverItsLookAlike) {
    const QByteArray items = StoragePaths::toNative(item(QString()));
    // names[0] is 4 bytes long and names[1] is 6, since U+FFFD takes three bytes in UTF-8.
    const QByteArray names[] = {"bad\xff", "bad\xef\xbf\xbd"}; // the second is what a lossy decoding makes of the first
    for (const QByteArray& name : names) {
        const int fd = ::open((items + name).constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        ASSERT_GE(fd, 0);
        // Each file holds its own name, so the content read back later shows which of the two was
        // moved.
        ASSERT_EQ(::write(fd, name.constData(), size_t(name.size())), name.size());
        ::close(fd);
    }

    const TrashOutcome outcome = trash.moveToTrash(StoragePaths::fromNative(items + names[0]));

    ASSERT_TRUE(outcome.moved) << outcome.error.toStdString();
    struct stat entry {};
    EXPECT_NE(::lstat((items + names[0]).constData(), &entry), 0);
    EXPECT_EQ(::lstat((items + names[1]).constData(), &entry), 0) << "the look-alike stays";
    const QByteArray trashedFile = StoragePaths::toNative(trashed(QStringLiteral("files/"))) + names[0];
    EXPECT_EQ(StoragePaths::toNative(outcome.trashedPath), trashedFile);
    const int movedFd = ::open(trashedFile.constData(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(movedFd, 0);
    // Larger than either name, so a mix-up already shows in the size: the look-alike would give 6
    // bytes, not 4.
    char contents[16] = {};
    EXPECT_EQ(::read(movedFd, contents, sizeof contents), names[0].size());
    ::close(movedFd);
    EXPECT_EQ(QByteArray(contents, names[0].size()), names[0]);
    const int infoFd =
        ::open((StoragePaths::toNative(trashed(QStringLiteral("info/"))) + names[0] + ".trashinfo").constData(),
               O_RDONLY | O_CLOEXEC);
    ASSERT_GE(infoFd, 0);
    char infoText[4096] = {};
    const ssize_t infoSize = ::read(infoFd, infoText, sizeof infoText);
    ::close(infoFd);
    // The byte 0xff must be recorded as %FF, while the slashes stay as they are.
    EXPECT_TRUE(QByteArray(infoText, infoSize).contains("\nPath=" + (items + names[0]).toPercentEncoding("/") + '\n'));
}
