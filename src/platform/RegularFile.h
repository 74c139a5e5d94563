#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// Reading a small file that someone else may control (a property list in a bundle or a launchd folder). The file
// is opened without following a final symbolic link and without waiting on a FIFO or a device, and its type is
// checked on the open descriptor, so nothing swapped in between a check and the open is ever read.
namespace RegularFile {

// The contents of the regular file, or nothing for a link, a folder, a pipe, a device, a file above maxBytes or a
// read error.
std::optional<QByteArray> read(const QString& path, qint64 maxBytes);

// The same for the entry `name` of an open folder.
std::optional<QByteArray> readAt(int folder, const QByteArray& name, qint64 maxBytes);

} // namespace RegularFile
