#include "AppTree.h"

#include "apps/InstalledAppScanner.h"
#include "platform/StoragePaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using AppTree::makeBundle;
using AppTree::PlistFormat;

namespace {

struct InventoryTree {
    QTemporaryDir root;
    SystemLayout layout;
    QString applications;
    QString userApplications;

    InventoryTree() {
        layout.home = root.path() + QStringLiteral("/home");
        layout.systemApplications = root.path() + QStringLiteral("/Applications");
        applications = layout.systemApplications;
        userApplications = layout.userPath(layout.userApplicationsRelative);
        QDir().mkpath(applications);
    }
};

QStringList namesOf(const QList<InstalledApp>& apps) {
    QStringList names;
    for (const auto& app : apps)
        names << app.name;
    return names;
}

const InstalledApp* find(const QList<InstalledApp>& apps, const QString& name) {
    for (const auto& app : apps) {
        if (app.name == name)
            return &app;
    }
    return nullptr;
}

} // namespace

TEST(InstalledAppScanner, ListsBundlesOfBothFoldersLargestFirstThenByName) {
    InventoryTree tree;
    makeBundle(tree.applications, QStringLiteral("Big"), 8 * MiB);
    makeBundle(tree.applications, QStringLiteral("Beta"), 1 * MiB);
    makeBundle(tree.applications, QStringLiteral("alpha"), 1 * MiB);
    makeBundle(tree.applications + QStringLiteral("/Utilities"), QStringLiteral("Nested"), 2 * MiB);
    makeBundle(tree.userApplications, QStringLiteral("Mine"), 3 * MiB, QStringLiteral("org.example.mine"),
               PlistFormat::binary);
    // A helper application inside a bundle is part of it, not an application of its own.
    const QString outer = makeBundle(tree.applications, QStringLiteral("Outer"), 1 * MiB);
    makeBundle(outer + QStringLiteral("/Contents/Helpers"), QStringLiteral("Inner"), 4 * MiB);
    makeBundle(tree.applications, QStringLiteral(".Hidden"), 1 * MiB);
    AppTree::writeFile(tree.applications + QStringLiteral("/Plain.APP"), 10); // the extension is the only test
    // A broken Info.plist does not matter to the inventory: names come from the file names.
    const QString broken = makeBundle(tree.applications, QStringLiteral("Broken"), 5 * MiB);
    AppTree::writeText(broken + QStringLiteral("/Contents/Info.plist"), "<plist><dict><key>CFBundle");

    const QList<InstalledApp> apps = InstalledAppScanner::scan(tree.layout);

    EXPECT_EQ(namesOf(apps), (QStringList{"Big", "Broken", "Outer", "Mine", "Nested", "alpha", "Beta", "Plain"}));
    const InstalledApp* nested = find(apps, QStringLiteral("Nested"));
    ASSERT_NE(nested, nullptr);
    EXPECT_EQ(nested->locationHint, tree.applications + QStringLiteral("/Utilities"));
    EXPECT_EQ(nested->path, tree.applications + QStringLiteral("/Utilities/Nested.app"));
    EXPECT_TRUE(nested->canRemove);
    EXPECT_DOUBLE_EQ(find(apps, QStringLiteral("Outer"))->sizeGB, 5.0 * MiB / (1 << 30));
    EXPECT_EQ(find(apps, QStringLiteral("Mine"))->locationHint, tree.userApplications);
    EXPECT_DOUBLE_EQ(find(apps, QStringLiteral("Plain"))->sizeGB, 0.0);
    EXPECT_NE(apps[0].id, apps[1].id);
}

TEST(InstalledAppScanner, MissingFoldersGiveAnEmptyList) {
    SystemLayout layout;
    QTemporaryDir root;
    layout.home = root.path() + QStringLiteral("/nobody");
    layout.systemApplications = root.path() + QStringLiteral("/NoApplications");
    EXPECT_TRUE(InstalledAppScanner::scan(layout).isEmpty());
}

TEST(InstalledAppScanner, LinksAreListedByTheirNameButNeverFollowed) {
    InventoryTree tree;
    const QString elsewhere = tree.root.path() + QStringLiteral("/elsewhere");
    const QString real = makeBundle(elsewhere, QStringLiteral("Real"), 3 * MiB);
    makeBundle(elsewhere + QStringLiteral("/Folder"), QStringLiteral("Behind"), 1 * MiB);
    ASSERT_TRUE(QFile::link(real, tree.applications + QStringLiteral("/Linked.app")));
    ASSERT_TRUE(QFile::link(elsewhere + QStringLiteral("/Folder"), tree.applications + QStringLiteral("/Folder")));
    // A loop back to the root must not send the walk round and round.
    ASSERT_TRUE(QFile::link(tree.applications, tree.applications + QStringLiteral("/Loop")));

    const QList<InstalledApp> apps = InstalledAppScanner::scan(tree.layout);

    ASSERT_EQ(namesOf(apps), QStringList{"Linked"});
    // Moving it to the Trash moves the link, so the link is all it weighs.
    EXPECT_DOUBLE_EQ(apps[0].sizeGB, 0.0);
}

TEST(InstalledAppScanner, SizeCountsRegularFilesOnlyAtTheirLogicalSize) {
    QTemporaryDir root;
    const QString bundle = root.path() + QStringLiteral("/Huge.app");
    AppTree::writeFile(bundle + QStringLiteral("/Contents/Resources/data.bin"), qint64(1) << 30);
    AppTree::writeFile(root.path() + QStringLiteral("/outside.bin"), 512 * MiB);
    ASSERT_TRUE(QFile::link(root.path() + QStringLiteral("/outside.bin"), bundle + QStringLiteral("/Contents/link")));
    AppTree::writeFile(bundle + QStringLiteral("/Contents/.hidden"), 7 * MiB);
    AppTree::writeFile(bundle + QStringLiteral("/Contents/.cache/inside"), 7 * MiB);

    EXPECT_DOUBLE_EQ(InstalledAppScanner::bundleSizeGB(bundle), 1.0);
    EXPECT_EQ(InstalledAppScanner::folderSizeBytes(bundle), quint64(1) << 30);
    EXPECT_EQ(InstalledAppScanner::folderSizeBytes(root.path() + QStringLiteral("/missing")), 0u);
}

TEST(InstalledAppScanner, NamesThatAreNotUtf8KeepTheirBytesFromTheListToTheSize) {
    InventoryTree tree;
    const QByteArray folder = StoragePaths::toNative(tree.applications);
    struct Bundle {
        QByteArray name;
        qint64 bytes;
    };
    // The second is what a lossy decoding makes of the first; the third differs from the first by case only.
    const Bundle bundles[] = {{"Dup\xff.app", 1000}, {"Dup\xef\xbf\xbd.app", 5000}, {"dup\xff.app", 3000}};
    for (const Bundle& bundle : bundles) {
        const QByteArray contents = folder + '/' + bundle.name + "/Contents";
        ASSERT_EQ(::mkdir((folder + '/' + bundle.name).constData(), 0700), 0);
        ASSERT_EQ(::mkdir(contents.constData(), 0700), 0);
        const int fd = ::open((contents + "/binary").constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::ftruncate(fd, bundle.bytes), 0);
        ::close(fd);
    }

    const QList<InstalledApp> apps = InstalledAppScanner::scan(tree.layout);

    ASSERT_EQ(apps.size(), 3);
    for (const Bundle& bundle : bundles) {
        const auto found = std::find_if(apps.cbegin(), apps.cend(), [&](const InstalledApp& app) {
            return StoragePaths::toNative(app.path) == folder + '/' + bundle.name;
        });
        ASSERT_NE(found, apps.cend()) << bundle.name.toHex().toStdString();
        EXPECT_EQ(StoragePaths::toNative(found->name) + ".app", bundle.name);
        EXPECT_DOUBLE_EQ(found->sizeGB, double(bundle.bytes) / (1 << 30)) << bundle.name.toHex().toStdString();
    }
}
