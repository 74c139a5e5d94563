#pragma once

#include "telemetry/CockpitRecords.h"
#include "telemetry/MacHealthSignals.h"
#include "telemetry/ProbeReadings.h"

#include <QList>
#include <QString>
#include <QStringList>

struct TelemetryState {
    qint64 healthScore = 72;
    double cacheToCleanGB = 14.6;
    MacHealthSignals healthSignals;
    double memoryUsagePercent = 0;
    QList<double> memoryUsageHistory;
    QList<double> cpuLoadHistory;
    QList<double> diskWriteHistoryMBps;
    QList<double> diskReadHistoryMBps;
    QString thermalStatusText = QStringLiteral("N/A");
    QString diskActivityText = QStringLiteral("Mode léger (désactivé)");
    QString batteryStatusText = QStringLiteral("N/A");
    QStringList topProcesses;
    QStringList heaviestFolders;
};
