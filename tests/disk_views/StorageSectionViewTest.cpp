/*
 * Drives the storage section inside a real window and compares its labels, buttons, pickers and
 * maps with what the record holds. The fixture puts three mounted volumes in place, opens the
 * section, and can seed either a finished scan or a running one without reading a disk. Seeding
 * writes the record's storage state, announces the change and flushes, and the widgets may be read
 * only after that flush. In the other direction, clicks and picker signals go through the widgets,
 * and the tests then look at the record or at the list of revealed files.
 */
#include "app/ContentView.h"
#include "app/views/RetroPicker.h"
#include "app/views/RetroText.h"
#include "app/views/SectionView.h"
#include "disk/views/DefragClusterMapView.h"
#include "disk/views/EightiesFileTreemapView.h"
#include "disk/views/StorageWidgets.h"
#include "shell/MainPanel.h"
#include "shell/MainWindow.h"
#include "shell/SectionFrame.h"
#include "support/ChangeFlush.h"
#include "support/RecordTestAccess.h"
#include "support/RetroFont.h"
#include "support/Screenshot.h"
#include "support/SectionFit.h"
#include "support/SectionFixture.h"
#include "support/TestPlatform.h"
#include "updates/AppUpdateController.h"

#include <QFile>
#include <QFontDatabase>
#include <QMouseEvent>

#include <gtest/gtest.h>

namespace {

// Sizes come in unsigned and are stored in signed fields, so both must stay within the range of
// qint64.
MountedVolume volume(const QString& path, const QString& name, quint64 total, quint64 available) {
    MountedVolume made;
    made.path = path;
    made.name = name;
    made.totalBytes = qint64(total);
    made.availableBytes = qint64(available);
    return made;
}

// Nine files in descending size order, which the tests rely on: index 0 is the 18.4 GB video and
// index 1 is debian.raw. Path order differs from size order, so a change of sort mode is visible
// in the first tile. The accents need fromUtf8, and the path with markup characters must come
// through the view as plain text.
QList<StorageFileHit> largestFiles() {
    const std::pair<const char*, quint64> files[] = {
        {"/home/ada/Vidéos/voyage 2019.mkv", 18'400'000'000},
        {"/var/lib/machines/debian.raw", 8'000'000'000},
        {"/home/ada/Téléchargements/debian-12.iso", 3'900'000'000},
        {"/home/ada/.cache/jeux/<b>data</b> & co.pak", 2'100'000'000},
        {"/opt/atlas/tiles.db", 1'250'000'000},
        {"/home/ada/Musique/archive.flac.tar", 900'000'000},
        {"/swapfile", 700'000'000},
        {"/home/ada/photos.zip", 420'000'000},
        {"/usr/lib/x86_64-linux-gnu/libLLVM-15.so.1", 120'000'000},
    };
    QList<StorageFileHit> hits;
    for (const auto& [path, size] : files)
        hits.append(StorageFileHit{QUuid::createUuid(), size, QString::fromUtf8(path)});
    return hits;
}

// Group 0 gets six paths, more than the view lists, and the others get two. Sizes fall by 1 MB per
// group, from 90 MB for group 0 to 76 MB for group 14, so the groups are already in descending
// order. The subtraction is done before the cast to unsigned, so an index above 90 would wrap to a
// huge size.
QList<StorageDuplicateGroup> duplicateGroups(int count) {
    QList<StorageDuplicateGroup> groups;
    for (int g = 0; g < count; ++g) {
        QStringList paths;
        const int files = g == 0 ? 6 : 2;
        for (int f = 0; f < files; ++f)
            paths.append(QStringLiteral("/home/ada/copies/lot %1/copie %2.jpg").arg(g).arg(f));
        groups.append(StorageDuplicateGroup{QUuid::createUuid(), quint64(90'000'000 - g * 1'000'000), paths});
    }
    return groups;
}

// The volumes are chosen so that used bytes and used share give different orders. Archive uses 500
// GB of 2 TB, Système 320 GB of 500 GB and CLE USB 54 GB of 64 GB: Archive leads by bytes although
// it is the least full of the three. That is why the tests expect it first and selected.
class StorageSectionView : public WindowFixture {
protected:
    StorageSectionView() {
        *volumes = {
            volume(QStringLiteral("/"), QStringLiteral("Système"), 500'000'000'000, 180'000'000'000),
            volume(QStringLiteral("/mnt/archive"), QStringLiteral("Archive"), 2'000'000'000'000, 1'500'000'000'000),
            volume(QStringLiteral("/media/ada/CLE USB"), QStringLiteral("CLE USB"), 64'000'000'000, 10'000'000'000)};
    }

    // The constructor has already filled the volumes, so this refresh can load them into the
    // record before the section is shown.
    void SetUp() override {
        record.refreshStorageDisks();
        showOn(SidebarSection::storage, {1280, 820});
    }

    // Assigning to the state's fields notifies nobody, which is why markChanged has to come after
    // the last write and flush after that. Fifteen groups are seeded to go past the twelve the
    // view shows.
    void seedFinishedScan() {
        StorageState& state = RecordTestAccess::storage(record);
        state.storageFindDuplicates = true;
        state.storageLargestFiles = largestFiles();
        state.storageDuplicateGroups = duplicateGroups(15);
        state.storageScanProgress = 1.0;
        state.storageClusterProgress = 1.0;
        state.storageCurrentPath = QStringLiteral("Terminé");
        state.storageStatus = QStringLiteral("Scan terminé: 9 fichier(s) • 48213 fichiers lus • 3 accès refusé(s)");
        RecordTestAccess::markChanged(record, StateArea::storage);
        flush();
    }

    // Only the flag says that a scan is running; no job stands behind it, so the state stays put
    // while a test looks at it. Both lists are emptied so that the placeholders show. The progress
    // of 0.424 is no whole percentage, and the view must print it as 42%.
    void seedScanInProgress() {
        StorageState& state = RecordTestAccess::storage(record);
        state.storageFindDuplicates = true;
        state.isScanningStorage = true;
        state.storageLargestFiles.clear();
        state.storageDuplicateGroups.clear();
        state.storageScanProgress = 0.424;
        state.storageClusterProgress = 0.424;
        state.storageCurrentPath =
            QStringLiteral("/home/ada/projets/tidewright/build/CMakeFiles/tidewright_core.dir/src/disk/x.o");
        state.storageStatus = QStringLiteral("Scan disque Archive...");
        RecordTestAccess::markChanged(record, StateArea::storage);
        flush();
    }

    // Searches the current frame on each call, so the pointer is not kept across a change of
    // section.
    EightiesFileTreemapView* treemap() { return frame()->findChild<EightiesFileTreemapView*>(); }

    // Sends a full press and release, because a handler may act on either one. The release names
    // the left button as its cause but lists no button as still held, as Qt does for a real click.
    // sendEvent delivers at once, so the effect on the widget's handlers has happened when this
    // returns and the events can live on the stack.
    static void click(QWidget* widget, QPointF at) {
        QMouseEvent press(QEvent::MouseButtonPress, at, widget->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(widget, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, at, widget->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        QCoreApplication::sendEvent(widget, &release);
    }
};

} // namespace

TEST_F(StorageSectionView, ShowsAFinishedScan) {
    seedFinishedScan();
    saveScreens(QStringLiteral("storage-result"));

    EXPECT_EQ(text(QStringLiteral("storageDiskLine")), QStringLiteral("DISQUE CIBLÉ........: Archive"));
    EXPECT_EQ(text(QStringLiteral("storageProgressLine")), QStringLiteral("PROGRESSION.........: 100%"));
    EXPECT_EQ(text(QStringLiteral("storagePathLine")), QStringLiteral("CHEMIN LU...........: Terminé"));
    // At 100% the last cell is filled and a space stands where a running scan has its spinner
    // character.
    EXPECT_TRUE(text(QStringLiteral("storageBarLine")).endsWith(QStringLiteral("# ]")));
    EXPECT_FALSE(frame()->view()->isSpinning());
    auto* scan = item<RetroButton>(QStringLiteral("storageScanButton"));
    EXPECT_EQ(scan->label(), QStringLiteral("Scanner disque"));
    EXPECT_TRUE(scan->isEnabled());
    auto* picker = item<RetroPicker>(QStringLiteral("storageDiskPicker"));
    // An assertion that stops the test, since the next lines index into the picker. The same
    // pattern guards the lists below.
    ASSERT_EQ(picker->count(), 3);
    EXPECT_EQ(picker->itemText(0), QStringLiteral("Archive")); // most used first
    EXPECT_EQ(picker->currentText(), QStringLiteral("Archive"));
    EXPECT_TRUE(picker->isEnabled());

    auto* map = frame()->findChild<DefragClusterMapView*>();
    EXPECT_TRUE(map->isVisible());
    EXPECT_FALSE(map->isAnimating());
    EXPECT_FALSE(item<RetroText>(QStringLiteral("storageNoClusters"))->isVisible());
    EXPECT_TRUE(treemap()->isVisible());
    EXPECT_EQ(treemap()->files().size(), 9);
    EXPECT_FALSE(item<RetroText>(QStringLiteral("storageFilesPlaceholder"))->isVisible());

    // 15 groups show as 12; the group of 6 files names 6 and lists 4 paths, each with its own button.
    const QList<QWidget*> groups = frame()->findChildren<QWidget*>(QStringLiteral("duplicateGroup"));
    ASSERT_EQ(groups.size(), 12);
    const QList<RetroText*> firstGroupLines = groups[0]->findChildren<RetroText*>();
    // One heading line plus the four listed paths; the heading still counts all six files.
    ASSERT_EQ(firstGroupLines.size(), 5);
    EXPECT_TRUE(firstGroupLines[0]->text().startsWith(QStringLiteral("- 6x ")));
    EXPECT_EQ(firstGroupLines[1]->text(), QStringLiteral("  • /home/ada/copies/lot 0/copie 0.jpg"));
    const QList<RetroButton*> open = groups[0]->findChildren<RetroButton*>(QStringLiteral("duplicateOpen"));
    ASSERT_EQ(open.size(), 4);
    // Button 2 belongs to the third path, copie 2, so a reveal of the first path or of the whole
    // group would be caught below.
    open[2]->click();
    ASSERT_EQ(platform.fileRevealer->revealed.size(), 1);
    EXPECT_EQ(platform.fileRevealer->revealed[0], QStringList{QStringLiteral("/home/ada/copies/lot 0/copie 2.jpg")});
}

TEST_F(StorageSectionView, AFinishedScanFitsTheSmallestWindow) {
    // The window shrinks before the results arrive, so the section is filled at the tightest size
    // rather than squeezed afterwards.
    window.resize(window.minimumSize());
    seedFinishedScan();
    QCoreApplication::processEvents(); // lays the section out at the panel's width
    const QStringList faults = sectionFitFaults(*window.findChild<MainPanel*>());
    EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
    // The maps take the width they are given; the disk controls keep every label whole.
    const int inner = frame()->view()->width();
    EXPECT_EQ(frame()->findChild<DefragClusterMapView*>()->width(), inner);
    EXPECT_EQ(treemap()->width(), inner);
    for (const QString& name : {QStringLiteral("storageRefreshDisks"), QStringLiteral("storageDuplicatesToggle"),
                                QStringLiteral("storageScanButton")}) {
        auto* button = item<RetroButton>(name);
        // A button narrower than its size hint would have to cut its label.
        EXPECT_GE(button->width(), button->sizeHint().width()) << name.toStdString();
    }
    saveScreens(QStringLiteral("storage-smallest"));
}

TEST_F(StorageSectionView, ShowsAScanInProgress) {
    seedScanInProgress();
    saveScreens(QStringLiteral("storage-scanning"));

    EXPECT_EQ(text(QStringLiteral("storageProgressLine")), QStringLiteral("PROGRESSION.........: 42%"));
    const QString bar = text(QStringLiteral("storageBarLine"));
    // The spinner turns with time, so any of its four characters is accepted just before the
    // closing bracket.
    EXPECT_TRUE(QStringList({"|]", "/]", "-]", "\\]"}).contains(bar.right(2))) << bar.toStdString();
    EXPECT_TRUE(frame()->view()->isSpinning());
    auto* scan = item<RetroButton>(QStringLiteral("storageScanButton"));
    EXPECT_EQ(scan->label(), QStringLiteral("Scan..."));
    EXPECT_FALSE(scan->isEnabled());
    EXPECT_FALSE(item<RetroPicker>(QStringLiteral("storageDiskPicker"))->isEnabled());
    EXPECT_FALSE(item<RetroButton>(QStringLiteral("storageRefreshDisks"))->isEnabled());
    EXPECT_TRUE(frame()->findChild<DefragClusterMapView*>()->isAnimating());
    EXPECT_EQ(text(QStringLiteral("storageFilesPlaceholder")), QStringLiteral("- SCAN DU DISQUE EN COURS..."));
    EXPECT_FALSE(treemap()->isVisible());
    EXPECT_EQ(text(QStringLiteral("duplicatesPlaceholder")), QStringLiteral("- RECHERCHE DES DOUBLONS EN COURS..."));

    // The duplicates toggle still works mid-scan; with the option off, its hint shows even now.
    item<RetroButton>(QStringLiteral("storageDuplicatesToggle"))->click();
    flush();
    // Seeding switched the option on, so a single click must leave it off.
    EXPECT_FALSE(record.storage().storageFindDuplicates);
    EXPECT_TRUE(text(QStringLiteral("duplicatesPlaceholder")).startsWith(QStringLiteral("- OPTION DÉSACTIVÉE")));
}

TEST_F(StorageSectionView, SortPickerAndDirectionReorderTheTreemapWithoutANewScan) {
    seedFinishedScan();
    EXPECT_EQ(treemap()->files().first().path, QStringLiteral("/home/ada/Vidéos/voyage 2019.mkv"));

    auto* sort = item<RetroPicker>(QStringLiteral("storageSortPicker"));
    ASSERT_EQ(sort->count(), 2);
    EXPECT_EQ(sort->itemText(0), QStringLiteral("Taille"));
    // The index is set first and the signal is then emitted by hand, as for a choice made by the
    // user. In this order a slot that reads the picker already finds the new index.
    sort->setCurrentIndex(1);
    Q_EMIT sort->activated(1);
    flush();
    EXPECT_EQ(record.storage().storageSortMode, StorageSortMode::name);
    // Name mode compares whole paths: /var sorts after /usr, /swapfile, /opt and /home. By bare
    // file name, voyage 2019.mkv would have come first instead.
    EXPECT_EQ(treemap()->files().first().path, QStringLiteral("/var/lib/machines/debian.raw")); // descending

    auto* direction = item<RetroButton>(QStringLiteral("storageSortDirection"));
    EXPECT_EQ(direction->label(), QStringLiteral("Desc"));
    direction->click();
    flush();
    EXPECT_EQ(direction->label(), QStringLiteral("Asc"));
    // Ascending order starts among the paths under /home/ada, where .cache comes before Musique,
    // photos.zip and the rest.
    EXPECT_EQ(treemap()->files().first().path, QStringLiteral("/home/ada/.cache/jeux/<b>data</b> & co.pak"));
    EXPECT_EQ(record.storage().storageLargestFiles.first().sizeBytes, 18'400'000'000u); // the record's own order
}

TEST_F(StorageSectionView, ClickOnATreemapTileRevealsThatFileOnce) {
    seedFinishedScan();
    EightiesFileTreemapView* map = treemap();
    // Tile 1 is the second largest file, so this also shows that tiles and files share their
    // indexes. Press and release together must give one reveal, not two.
    click(map, map->tileRect(1).center());
    ASSERT_EQ(platform.fileRevealer->revealed.size(), 1);
    EXPECT_EQ(platform.fileRevealer->revealed[0], QStringList{QStringLiteral("/var/lib/machines/debian.raw")});
}

TEST_F(StorageSectionView, QuickTapsOnTheDiskLineCountOnlyForTheSystemDisk) {
    auto* line = item<RetroText>(QStringLiteral("storageDiskLine"));
    // A point near the left end at half height, inside the line whatever the length of its text.
    const QPointF middle(10, line->height() / 2.0);
    for (int i = 0; i < 3; ++i)
        click(line, middle);
    EXPECT_EQ(record.storage().storagePanicTapTimestamps.size(), 0); // Archive is selected

    auto* picker = item<RetroPicker>(QStringLiteral("storageDiskPicker"));
    // Looks the disk up by its path, which is the item's data, because its position depends on the
    // order by use.
    const int root = picker->findData(QStringLiteral("/"));
    picker->setCurrentIndex(root);
    Q_EMIT picker->activated(root);
    flush();
    // The pointer fetched before the change of disk is used again here, so the view has to update
    // this line in place and not rebuild it.
    EXPECT_EQ(line->text(), QStringLiteral("DISQUE CIBLÉ........: Système"));
    // The taps follow one another without a wait, so they count as quick: the list grows to three,
    // and one more tap empties it.
    for (int i = 0; i < 3; ++i)
        click(line, middle);
    EXPECT_EQ(record.storage().storagePanicTapTimestamps.size(), 3);
    click(line, middle);
    EXPECT_EQ(record.storage().storagePanicTapTimestamps.size(), 0); // the fourth started the prank
}

TEST_F(StorageSectionView, WithoutVolumesNothingCanBeScanned) {
    Platform bare = platform.platform();
    // A second record and window are built here because the fixture's own already show three
    // volumes. The window refers to the record, so the record is declared first and destroyed
    // last.
    ContentView empty(bare);
    empty.refreshStorageDisks();
    empty.selectSection(SidebarSection::storage);
    MainWindow emptyWindow(empty, updater);
    emptyWindow.resize(1280, 820);
    emptyWindow.show();
    flush();
    // The lookups below start from this frame, so they cannot pick up a widget of the fixture's
    // window.
    SectionFrame* shown = emptyWindow.findChild<MainPanel*>()->sectionContainer()->frame();
    EXPECT_EQ(shown->findChild<RetroText*>(QStringLiteral("storageDiskLine"))->text(),
              QStringLiteral("DISQUE CIBLÉ........: Aucun"));
    EXPECT_EQ(shown->findChild<RetroPicker*>(QStringLiteral("storageDiskPicker"))->count(), 0);
    EXPECT_FALSE(shown->findChild<RetroButton*>(QStringLiteral("storageScanButton"))->isEnabled());
    EXPECT_TRUE(shown->findChild<RetroText*>(QStringLiteral("storageNoClusters"))->isVisible());
    EXPECT_FALSE(shown->findChild<DefragClusterMapView*>()->isVisible());
    EXPECT_EQ(shown->findChild<RetroText*>(QStringLiteral("storageFilesPlaceholder"))->text(),
              QStringLiteral("- LANCE UN SCAN POUR AFFICHER LES 20 PLUS GROS FICHIERS"));
}

TEST_F(StorageSectionView, ItsPickersTakeAThemeChosenWhileTheSectionWasHidden) {
    // Renders the picker and reads one pixel at the left edge, halfway down, where the border
    // runs. The picker is looked up anew on each call, so the result holds after the section was
    // left and reopened.
    const auto border = [this](const char* name) {
        auto* picker = item<RetroPicker>(QString::fromLatin1(name));
        return picker->grab().toImage().pixelColor(0, picker->height() / 2);
    };
    // The starting theme must be greener than it is blue, or the blue border at the end would
    // prove nothing.
    ASSERT_GT(border("storageDiskPicker").green(), border("storageDiskPicker").blue());
    // The order matters: the section is left, the theme changes while it is hidden, and only then
    // is it opened again. Each flush makes one step take effect before the next, so the changes
    // are not merged into one.
    record.selectSection(SidebarSection::options);
    flush();
    record.setSelectedThemeRaw(QStringLiteral("blue"));
    flush();
    record.selectSection(SidebarSection::storage);
    flush();
    for (const char* name : {"storageDiskPicker", "storageSortPicker"}) {
        const QColor shown = border(name);
        EXPECT_GT(shown.blue(), shown.green()) << name;
    }
}
