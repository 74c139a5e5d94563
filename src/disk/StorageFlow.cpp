// The storage scan as the user runs it: scanning state, the walk on a background queue, progress and result.
#include "app/ContentView.h"

#include "disk/StorageScanEngine.h"
#include "platform/BackgroundPools.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <cmath>

namespace {
constexpr int largestFilesWanted = 20;
constexpr double progressCeilingWhileScanning = 0.96;
} // namespace

StorageScanResult ContentView::scanStorage(const QString& path, int topFileCount, bool findDuplicates,
                                           const std::function<void(double, const QString&)>& progress) {
    return StorageScanEngine().scan(path, topFileCount, findDuplicates, progress);
}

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
    beginStorageScan(*disk);
    const JobTicket ticket = m_jobs.start(QStringLiteral("storage.scan"));
    // The walk can outlive the record (the window closes mid-scan): reports go to the application object and
    // reach the record only while the scan is current.
    auto work = [ticket, path = disk->path, findDuplicates = m_storage.storageFindDuplicates] {
        return scanStorage(path, largestFilesWanted, findDuplicates, [ticket](double fraction, const QString& file) {
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [ticket, fraction, file] {
                    if (auto* record = ticket.owner<ContentView>(); record && record->storage().isScanningStorage)
                        record->applyStorageScanProgress(fraction, file);
                },
                Qt::QueuedConnection);
        });
    };
    auto job = BackgroundJobs::run(ticket, BackgroundPools::userInitiated(), std::move(work));
    const std::optional<StorageScanResult> result = co_await std::move(job);
    if (result)
        finishStorageScan(*result);
}

void ContentView::beginStorageScan(const StorageDisk& disk) {
    StorageState& state = m_storage;
    state.isScanningStorage = true;
    state.storageScanProgress = 0.03;
    state.storageClusterProgress = 0;
    state.storageLargestFiles.clear();
    state.storageDuplicateGroups.clear();
    state.storageCurrentPath = QStringLiteral("-");
    state.storageStatus = QStringLiteral("Scan disque ") + disk.name + QStringLiteral("...");
    play(RetroSound::scanStart);
    markChanged(StateArea::storage);
}

void ContentView::applyStorageScanProgress(double fraction, const QString& path) {
    const double p = std::isnan(fraction) ? 0.0 : std::clamp(fraction, 0.0, progressCeilingWhileScanning);
    m_storage.storageScanProgress = std::max(m_storage.storageScanProgress, p);
    m_storage.storageClusterProgress = std::max(m_storage.storageClusterProgress, p);
    m_storage.storageCurrentPath = path;
    registerDriveReadEvents(1);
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

void ContentView::setStorageSort(StorageSortMode mode, bool ascending) {
    m_storage.storageSortMode = mode;
    m_storage.storageSortAscending = ascending;
    markChanged(StateArea::storage);
}

void ContentView::setStorageFindDuplicates(bool enabled) {
    m_storage.storageFindDuplicates = enabled;
    markChanged(StateArea::storage);
}
