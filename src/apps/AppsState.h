#pragma once

#include "apps/AlertAction.h"
#include "apps/InstalledApp.h"
#include "apps/TrashMoveError.h"
#include "apps/UninstallOutcome.h"
#include "platform/Localized.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QUuid>

#include <optional>

// Installed applications, their residual-file scans and the uninstall selection.
struct AppsState {
    double appFootprintGB = 206.4;
    QList<InstalledApp> installedApps;
    QString uninstallSearch;
    bool isLoadingInstalledApps = false;
    QSet<QUuid> selectedAppIDs;
    QList<QUuid> pendingUninstallIDs;
    QSet<QUuid> shreddingAppIDs;
    QHash<QUuid, double> shreddingSweepByID;
    bool isUninstallingSelection = false;
    QString uninstallStatus = Localized::text(QStringLiteral("status.inventoryNotStarted"));
    QHash<QUuid, QList<AppFileEntry>> selectedAppFilesByID;
    QSet<QUuid> loadingFilesForAppIDs;
    QHash<QUuid, double> fileScanProgressByAppID;
    QSet<QUuid> fileScanTimedOutByAppID;
    std::optional<QUuid> selectedAppForDeepScanID;
    QHash<QUuid, QList<LiveScanRow>> liveScanRowsByAppID;
    bool isBatchResidualScanRunning = false;
};
