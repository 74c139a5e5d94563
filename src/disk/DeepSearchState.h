#pragma once

#include "disk/DeepSearchEngine.h"
#include "disk/DeepSearchRelay.h"
#include "disk/MalwareFinding.h"
#include "disk/MalwareSignature.h"
#include "platform/Localized.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QUuid>

#include <optional>
#include <stop_token>

struct DeepSearchState {
    QString malwareStatus = Localized::text(QStringLiteral("status.searchNotStarted"));
    bool isScanningMalware = false;
    double malwareScanProgress = 0;
    QString malwareCurrentPath = QStringLiteral("-");
    QString deepFileSearchQuery;
    std::optional<QString> selectedMalwareDiskID;
    QList<MalwareFinding> malwareFindings;
    QHash<QUuid, QDateTime> detectionPulseByID;
    // How many signatures the stored list holds, counted off the main thread each time the setting changes;
    // nothing until the first count lands.
    std::optional<qsizetype> malwareSignatureCount;
    std::optional<QString> countedSignatureText; // the stored text that count was started for
};

// Stops the running search's walk when it is destroyed, and only then: a record going away ends its search instead
// of leaving it to walk on to its time limit.
class DeepSearchTeardownStop {
public:
    DeepSearchTeardownStop() = default;
    DeepSearchTeardownStop(const DeepSearchTeardownStop&) = delete;
    DeepSearchTeardownStop& operator=(const DeepSearchTeardownStop&) = delete;
    ~DeepSearchTeardownStop() { m_source.request_stop(); }

    // The token of the walk starting now, stopped at teardown.
    std::stop_token tokenForWalk() {
        m_source = std::stop_source();
        return m_source.get_token();
    }

private:
    std::stop_source m_source{std::nostopstate};
};
