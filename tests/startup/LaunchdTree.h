#pragma once

#include "platform/SystemLayout.h"
#include "support/TestPlatform.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <sys/resource.h>

// A home folder with its LaunchAgents, the two system launchd folders and a fake launchctl, all under one
// temporary folder. The fake appends "verb path present|absent" to a log for each run and copies the plist
// it was handed, so a test sees what the file held when launchctl ran.
class LaunchdTree {
public:
    LaunchdTree();
    ~LaunchdTree();
    LaunchdTree(const LaunchdTree&) = delete;
    LaunchdTree& operator=(const LaunchdTree&) = delete;

    SystemLayout layout = testLayout();
    QString userAgents;
    QString systemAgents;
    QString systemDaemons;
    QString outside; // a folder that is not a launchd folder

    static QByteArray xmlPlist(const QString& dictBody);
    static QByteArray binaryPlist(const QString& dictBody);
    QString write(const QString& folder, const QString& name, const QByteArray& contents) const;
    QString writeXml(const QString& folder, const QString& name, const QString& dictBody) const;
    // A file whose name is the exact bytes given, valid UTF-8 or not; the path comes back as StoragePaths text.
    QString writeNamed(const QString& folder, const QByteArray& name, const QByteArray& contents) const;

    QStringList launchctlRuns() const;
    QByteArray launchctlSnapshot() const;
    void removeLaunchctl() const;

private:
    QTemporaryDir m_root;
    // QTemporaryDir removes entries by their decoded names, so one whose name is not UTF-8 would stay behind.
    mutable QList<QByteArray> m_namedFiles;
};

// The Label entry of a plist dictionary body.
QString labelEntry(const char* value);

// Both take StoragePaths text, so a path whose bytes are not valid UTF-8 names that exact file.
QByteArray readFile(const QString& path);
bool fileExists(const QString& path);

// Makes every file write of this process beyond a few bytes fail (EFBIG), as a full or read-only volume would,
// which a test running as root cannot get from file permissions.
class FileSizeLimit {
public:
    FileSizeLimit();
    ~FileSizeLimit();

private:
    rlimit m_previous{};
};
