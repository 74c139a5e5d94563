/*
 * Helpers for tests that work with scripts, folders and processes. Folder listing goes through
 * readdir and std::string, so names keep their exact bytes even where they are not valid text in
 * any encoding.
 */
#include "support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <csignal>

#include <dirent.h>

QString writeShellScript(const QString& path, const QByteArray& body) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        file.write(QByteArray("#!/bin/sh\n") + body);
        file.close();
    }
    // Only the owner gets rights, among them the execute bit needed to start the script directly.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return path;
}

std::set<std::string> namesIn(const std::string& folder) {
    std::set<std::string> names;
    if (DIR* stream = ::opendir(folder.c_str())) {
        while (const dirent* entry = ::readdir(stream)) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..")
                names.insert(name);
        }
        ::closedir(stream);
    }
    return names;
}

bool processIsGone(const QString& pidFile) {
    QFile file(pidFile);
    // A file that is not there yet counts as not gone, so the call can be polled while the tool is
    // still starting.
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // Text that is no number becomes 0 and fails the pid > 0 test; signalling 0 would address the
    // caller's own process group. Only ESRCH counts, since EPERM means the process exists.
    const pid_t pid = pid_t(file.readAll().trimmed().toLongLong());
    // A zombie would still answer signal 0: gone means reaped.
    return pid > 0 && ::kill(pid, 0) == -1 && errno == ESRCH;
}
