#pragma once

#include <QList>
#include <QString>
#include <QUuid>

struct UpdateSource {
    QUuid id = QUuid::createUuid();
    static QList<UpdateSource> catalog() { return {}; }
};

struct UpdateCandidate {
    QUuid id = QUuid::createUuid();
    bool needsUpdate = false;
};
