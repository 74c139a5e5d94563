// The storage scan as the user runs it: scanning state, the walk on a background queue, progress and result.
#include "app/ContentView.h"

#include "disk/StorageJobKinds.h"
#include "disk/StorageScanEngine.h"
#include "platform/BackgroundPools.h"
#include "platform/ScanProgress.h"
#include "platform/StoragePaths.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <cmath>

namespace {
constexpr int largestFilesWanted = 20;
// Highest value a running scan may show. An estimate of 0.99 is shown as 0.96, and only
// finishStorageScan() sets 1.0.
constexpr double progressCeilingWhileScanning = 0.96;
} // namespace

// Walks on the calling thread and returns once the walk is over. It touches none of the record's
// state, unlike refreshStorageData().
StorageScanResult ContentView::scanStorage(const QString& path, int topFileCount, bool findDuplicates,
                                           const std::function<void(double, const QString&)>& progress) {
    return StorageScanEngine().scan(path, topFileCount, findDuplicates, progress);
}

// The returned task is dropped: the coroutine runs at once up to its first co_await, so with a
// disk selected the scanning flag is already set when this returns.
void ContentView::refreshStorageDataAction() {
    refreshStorageData();
}

QCoro::Task<> ContentView::refreshStorageData() {
    // One walk at a time: a second walk would only race the first one's status and log line.
    if (m_storage.isScanningStorage)
        co_return;
    const std::optional<StorageDisk> disk = selectedStorageDisk();
    if (!disk) {
        m_storage.storageStatus = QStringLiteral("Aucun disque sélectionné");
        markChanged(StateArea::storage);
        co_return;
    }
    // Must come before the first co_await, because the flag it sets is what turns away a second
    // call while this one is suspended.
    beginStorageScan(*disk);
    // The walkers leave their newest count and path in one slot, read here about 20 times a second; a record
    // going away cancels the reader, which stops the walk.
    auto progress = std::make_shared<ScanProgress>();
    // Shared by the reader and the walk, so it lives until the last of them lets go, whichever
    // ends first.
    auto stop = std::make_shared<std::stop_source>();
    const TaskHandlePtr reader = newTaskHandle();
    readStorageScanProgress(reader, progress, stop);
    // The path and the duplicates option are copied here, so the background walk never reads
    // m_storage and a later change of either counts from the next scan.
    auto work = [progress, stop, path = disk->path, findDuplicates = m_storage.storageFindDuplicates] {
        return StorageScanEngine().scan(path, largestFilesWanted, findDuplicates, progress.get(), stop->get_token());
    };
    auto job = m_jobs.run(StorageJobKinds::scan, BackgroundPools::userInitiated(), std::move(work));
    const std::optional<StorageScanResult> result = co_await std::move(job);
    if (!result)
        co_return;
    // The reader is cancelled before the result is shown, otherwise a late tick could put a walked
    // path back over the final one.
    reader->cancel();
    finishStorageScan(*result);
}

QCoro::Task<> ContentView::readStorageScanProgress(TaskHandlePtr reader, std::shared_ptr<ScanProgress> progress,
                                                   std::shared_ptr<std::stop_source> stop) {
    using namespace std::chrono_literals;
    qint64 counted = 0;
    quint64 pathVersion = 0;
    while (co_await reader->sleep(50ms)) {
        const ScanProgress::Snapshot now = progress->read();
        // With neither a new count nor a new path, the tick is skipped and the views are not
        // marked changed for nothing.
        if (now.counted == counted && now.version == pathVersion)
            continue;
        // One drive read event per hundred files, as the noise has always been paced.
        const int events = int(now.counted / 100 - counted / 100);
        // Replaced only after the events are worked out from the old total. Going from 250 to 430
        // gives 4 - 2 = 2 events, and since each total is divided first, 190 to 210 still gives
        // one.
        counted = now.counted;
        pathVersion = now.version;
        applyStorageScanProgress(StorageScanEngine::progressFraction(counted),
                                 StoragePaths::fromNative(QByteArrayView(now.path.data(), qsizetype(now.path.size()))),
                                 events);
    }
    // Reached when the sleep reports cancellation. After a finished walk there is nothing left to
    // stop; otherwise this ends it through its token.
    stop->request_stop();
}

void ContentView::beginStorageScan(const StorageDisk& disk) {
    StorageState& state = m_storage;
    state.isScanningStorage = true;
    // Reports can only raise this, so the bar stays at 0.03 or above during the scan.
    state.storageScanProgress = 0.03;
    state.storageClusterProgress = 0;
    state.storageLargestFiles.clear();
    state.storageDuplicateGroups.clear();
    state.storageCurrentPath = QStringLiteral("-");
    state.storageStatus = QStringLiteral("Scan disque ") + disk.name + QStringLiteral("...");
    play(RetroSound::scanStart);
    markChanged(StateArea::storage);
}

void ContentView::applyStorageScanProgress(double fraction, const QString& path, int readEvents) {
    // std::clamp would let NaN through, as its comparisons with NaN are false; counted as 0, it
    // leaves both bars where they are.
    const double p = std::isnan(fraction) ? 0.0 : std::clamp(fraction, 0.0, progressCeilingWhileScanning);
    // Taking the larger value keeps the bar from moving back when a lower estimate arrives.
    m_storage.storageScanProgress = std::max(m_storage.storageScanProgress, p);
    m_storage.storageClusterProgress = std::max(m_storage.storageClusterProgress, p);
    // An empty path keeps the last one on display.
    if (!path.isEmpty())
        m_storage.storageCurrentPath = path;
    registerDriveReadEvents(readEvents);
    markChanged(StateArea::storage);
}

void ContentView::finishStorageScan(const StorageScanResult& result) {
    StorageState& state = m_storage;
    state.storageLargestFiles = result.largestFiles;
    state.storageDuplicateGroups = result.duplicateGroups;
    state.storageScanProgress = 1.0;
    state.storageClusterProgress = 1.0;
    QString status = QStringLiteral("Scan terminé: ") + QString::number(result.largestFiles.size()) +
                     QStringLiteral(" fichier(s) • ") + QString::number(result.scannedFilesCount) +
                     QStringLiteral(" fichiers lus");
    if (result.inaccessibleItemsCount >= 1)
        status +=
            QStringLiteral(" • ") + QString::number(result.inaccessibleItemsCount) + QStringLiteral(" accès refusé(s)");
    state.storageStatus = status;
    state.storageCurrentPath = QStringLiteral("Terminé");
    // Lets the next scan start, and ends the drive noise loop at its next check unless a cleaning
    // run keeps it going.
    state.isScanningStorage = false;
    appendSystemLog(QStringLiteral("STOCKAGE: scan disque terminé (") + QString::number(result.scannedFilesCount) +
                    QStringLiteral(" fichiers lus)"));
    play(RetroSound::success);
    markChanged(StateArea::storage);
}

void ContentView::selectStorageDisk(const QString& diskID) {
    m_storage.selectedStorageDiskID = diskID;
    markChanged(StateArea::storage);
}

// During a scan the next applied report lifts this bar again to the current fraction.
void ContentView::resetStorageClusterProgress() {
    m_storage.storageClusterProgress = 0;
    markChanged(StateArea::storage);
}

void ContentView::setStorageSort(StorageSortMode mode, bool ascending) {
    m_storage.storageSortMode = mode;
    m_storage.storageSortAscending = ascending;
    markChanged(StateArea::storage);
}

void ContentView::setStorageFindDuplicates(bool enabled) {
    m_storage.storageFindDuplicates = enabled;
    markChanged(StateArea::storage);
}
