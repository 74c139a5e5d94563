#pragma once

#include <QByteArray>
#include <QString>

// Writes an executable /bin/sh script (creating its folder), the way every fake system tool is made.
// Returns the path.
QString writeShellScript(const QString& path, const QByteArray& body);
