#pragma once

#include "disk/MalwareFinding.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

struct DeepSearchState {
    QString malwareStatus;
    bool isScanningMalware = false;
    double malwareScanProgress = 0;
    QString malwareCurrentPath = QStringLiteral("-");
    QString deepFileSearchQuery;
    std::optional<QString> selectedMalwareDiskID;
    QList<MalwareFinding> malwareFindings;
    QHash<QUuid, QDateTime> detectionPulseByID;
};
