#pragma once

#include <QDateTime>
#include <QString>
#include <QUuid>

struct MissionEvent {
    enum class Level { info, success, warning };

    QUuid id;
    QDateTime date;
    QString title;
    QString detail;
    Level level = Level::info;
};
