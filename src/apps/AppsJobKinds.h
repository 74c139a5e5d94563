#pragma once

#include <QString>
#include <QUuid>

// Kinds of the applications area's background jobs: a newer job of a kind drops the older one's result.
namespace AppsJobKinds {

inline const QString inventory = QStringLiteral("apps.inventory");

// One residual scan per application; superseding the prefix drops every one still running.
inline const QString residualScans = QStringLiteral("apps.residual.");
inline QString residualScan(QUuid appID) {
    return residualScans + appID.toString(QUuid::WithoutBraces);
}

} // namespace AppsJobKinds
