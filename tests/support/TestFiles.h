#pragma once

#include <QByteArray>
#include <QString>

#include <set>
#include <string>

// Writes an executable /bin/sh script (creating its folder), the way every fake system tool is made.
// Returns the path.
QString writeShellScript(const QString& path, const QByteArray& body);

// The entries of a folder by their byte names, "." and ".." left out; none when it cannot be listed.
std::set<std::string> namesIn(const std::string& folder);

// Whether the process whose id a fake tool wrote to `pidFile` has ended and been reaped (a zombie still answers).
bool processIsGone(const QString& pidFile);
