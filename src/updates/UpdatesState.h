/*
 * Plain values the updates section draws from, starting as before a first scan: sources from the
 * catalog, no candidates, zero progress.
 */
#pragma once

#include "platform/Localized.h"
#include "updates/UpdateRecords.h"

#include <QList>
#include <QString>

struct UpdatesState {
    QList<UpdateSource> updateSources = UpdateSource::catalog();
    QList<UpdateCandidate> updateCatalog;
    bool isCheckingUpdates = false;
    double updateScanProgress = 0;
    QString lastUpdateCheckSummary = Localized::text(QStringLiteral("status.noScanRun"));
};
