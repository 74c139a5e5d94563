#pragma once

#include <QList>
#include <QString>
#include <QUuid>

struct PermissionCheck {
    QUuid id = QUuid::createUuid();

    // The three checks in their unknown state.
    static QList<PermissionCheck> initialChecks() { return {}; }
};
