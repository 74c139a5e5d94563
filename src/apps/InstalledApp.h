#pragma once

#include <QString>
#include <QUuid>

// An installed application of the inventory. (Fields are completed by the applications area.)
struct InstalledApp {
    QUuid id = QUuid::createUuid();
};

// One residual path found for an application.
struct AppFileEntry {
    QUuid id = QUuid::createUuid();
};

// A row reported while a residual scan runs.
struct LiveScanRow {
    QUuid id = QUuid::createUuid();
};
