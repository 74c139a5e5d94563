/*
 * Holds what the inventory and the run share through ContentView: the measured zones, the
 * selection, the progress and the flags that keep a second inventory or run from starting.
 */
#pragma once

#include "disk/CleaningRecords.h"
#include "platform/Localized.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <map>
#include <set>

struct CleaningState {
    QList<CleaningTarget> cleaningTargets;
    bool isScanningCleaning = false;
    bool isCleaningNow = false;
    QString cleaningStatus = Localized::text(QStringLiteral("status.inventoryNotStarted"));
    quint64 cleaningLastFreedBytes = 0;
    double cleaningProgress = 0;
    QString cleaningCurrentTargetTitle = QStringLiteral("-");
    QString cleaningCurrentPath = QStringLiteral("-");
    // Empty until the first run starts; it then has an entry for each inventoried zone.
    std::map<CleaningTargetKind, CleaningRunState> cleaningRunStateByKind;
    QStringList cleaningDeletedFilesLog;
    // Set before any inventory; each inventory then drops the kinds it did not find.
    std::set<CleaningTargetKind> cleaningSelectedKinds = CleaningTargetKinds::selectedAtStart();
    // A run ended while an inventory was measuring: that inventory measures again once it has applied.
    bool cleaningInventoryRequestedAgain = false;
};
