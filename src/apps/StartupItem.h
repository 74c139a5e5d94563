#pragma once

#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

// A launchd job that is not Apple's, as one property list found on disk.
struct StartupItem {
    QUuid id = QUuid::createUuid(); // fresh for each record, so it never survives a rescan
    QString name;
    QString source; // kind label of the folder it was found in
    QString path;
    QString label;
    std::optional<QString> executablePath;
    bool enabled = true;

    // The two sample items shown until the first scan is applied; built once per process.
    static QList<StartupItem> placeholders();
};
