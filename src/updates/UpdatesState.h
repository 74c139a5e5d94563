#pragma once

#include "updates/UpdateRecords.h"

#include <QList>
#include <QString>

struct UpdatesState {
    QList<UpdateSource> updateSources = UpdateSource::catalog();
    QList<UpdateCandidate> updateCatalog;
    bool isCheckingUpdates = false;
    double updateScanProgress = 0;
    QString lastUpdateCheckSummary;
};
