#pragma once

#include <QList>
#include <QString>
#include <QUuid>

// An installed application of the inventory. Every inventory builds new records with new identifiers.
struct InstalledApp {
    QUuid id = QUuid::createUuid();
    QString name;          // the bundle's file name without its extension
    double sizeGB = 0;     // logical size of the bundle's regular files, in units of 2^30 bytes
    QString locationHint;  // the folder that holds the bundle
    bool canRemove = true; // false under /System/
    QString path;          // the bundle itself
};

// One path found for an application: the bundle itself, or a residual file or folder.
struct AppFileEntry {
    QUuid id = QUuid::createUuid();
    QString path;
    quint64 sizeBytes = 0;
    bool isResidual = true;
    bool isDirectory = false;
};

// A row reported while a residual scan runs.
struct LiveScanRow {
    QUuid id = QUuid::createUuid();
    QString path;
    bool isResidual = true;
};

// What one residual scan hands back: its sorted entries, and whether its time limit cut it short.
struct ResidualScanResult {
    QList<AppFileEntry> files;
    bool timedOut = false;
};
