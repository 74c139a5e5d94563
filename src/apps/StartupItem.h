#pragma once

#include <QList>
#include <QString>
#include <QUuid>

// A launchd job that is not Apple's. (Fields are completed by the startup area.)
struct StartupItem {
    QUuid id = QUuid::createUuid();

    // The two items shown before the first scan.
    static QList<StartupItem> placeholders() { return {}; }
};
