// The storage scan as the user runs it: scanning state, the walk on a background queue, progress and result.
#include "app/ContentView.h"

#include "app/RetroSoundPlayer.h"
#include "disk/StorageScanEngine.h"
#include "platform/BackgroundPools.h"

#include <QCoreApplication>
#include <QCoroFuture>
#include <QMetaObject>
#include <QPointer>
#include <QtConcurrent>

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
    if (isScanningStorage)
        co_return;
    const std::optional<StorageDisk> disk = selectedStorageDisk();
    if (!disk) {
        storageStatus = QStringLiteral("Aucun disque sélectionné");
        markChanged();
        co_return;
    }
    beginStorageScan(*disk);
    const bool findDuplicates = storageFindDuplicates;
    const QString path = disk->path;
    // The walk can outlive the record (the window closes mid-scan): reports go to the application object and
    // reach the record only while it exists.
    const QPointer<ContentView> self(this);
    auto work = [self, path, findDuplicates] {
        return scanStorage(path, largestFilesWanted, findDuplicates, [self](double fraction, const QString& file) {
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [self, fraction, file] {
                    if (self && self->isScanningStorage)
                        self->applyStorageScanProgress(fraction, file);
                },
                Qt::QueuedConnection);
        });
    };
    const StorageScanResult result = co_await QtConcurrent::run(&BackgroundPools::userInitiated(), work);
    if (!self)
        co_return;
    finishStorageScan(result);
}

void ContentView::beginStorageScan(const StorageDisk& disk) {
    isScanningStorage = true;
    storageScanProgress = 0.03;
    storageClusterProgress = 0;
    storageLargestFiles.clear();
    storageDuplicateGroups.clear();
    storageCurrentPath = QStringLiteral("-");
    storageStatus = QStringLiteral("Scan disque ") + disk.name + QStringLiteral("...");
    RetroSoundPlayer::shared().play(RetroSound::scanStart);
    markChanged();
}

void ContentView::applyStorageScanProgress(double fraction, const QString& path) {
    const double p = std::isnan(fraction) ? 0.0 : std::clamp(fraction, 0.0, progressCeilingWhileScanning);
    storageScanProgress = std::max(storageScanProgress, p);
    storageClusterProgress = std::max(storageClusterProgress, p);
    storageCurrentPath = path;
    registerDriveReadEvents(1);
    markChanged();
}

void ContentView::finishStorageScan(const StorageScanResult& result) {
    storageLargestFiles = result.largestFiles;
    storageDuplicateGroups = result.duplicateGroups;
    storageScanProgress = 1.0;
    storageClusterProgress = 1.0;
    QString status = QStringLiteral("Scan terminé: ") + QString::number(result.largestFiles.size()) +
                     QStringLiteral(" fichier(s) • ") + QString::number(result.scannedFilesCount) +
                     QStringLiteral(" fichiers lus");
    if (result.inaccessibleItemsCount >= 1)
        status +=
            QStringLiteral(" • ") + QString::number(result.inaccessibleItemsCount) + QStringLiteral(" accès refusé(s)");
    storageStatus = status;
    storageCurrentPath = QStringLiteral("Terminé");
    isScanningStorage = false;
    appendSystemLog(QStringLiteral("STOCKAGE: scan disque terminé (") + QString::number(result.scannedFilesCount) +
                    QStringLiteral(" fichiers lus)"));
    RetroSoundPlayer::shared().play(RetroSound::success);
    markChanged();
}
