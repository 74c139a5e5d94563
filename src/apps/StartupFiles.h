#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

// File access of the startup engine. Reads and edits go through an open launchd folder and one entry name inside
// it, so neither a symbolic link in place of the plist nor a folder that is itself a link is followed, and a
// link is never replaced.
namespace StartupFiles {

// launchd plists are a few kilobytes; anything this large is not one and is not read into memory.
constexpr qint64 maxPlistBytes = 8 * 1024 * 1024;

// The folder opened for reading (a descriptor, or -1 with errno set); a symbolic link is refused with ELOOP.
int openFolder(const QString& path);

// The folder's entries, hidden ones left out, in byte order; empty when the folder cannot be listed or is a link.
// Names and paths here are StoragePaths text: a name that is not valid UTF-8 maps back to its exact bytes.
QStringList visibleEntries(const QString& folder);

class FolderEntry {
public:
    FolderEntry(const QString& folder, const QString& name);
    ~FolderEntry();
    FolderEntry(const FolderEntry&) = delete;
    FolderEntry& operator=(const FolderEntry&) = delete;

    int folderError() const { return m_folderError; } // errno of opening the folder, 0 when open
    bool isDirectory() const;
    // Nothing for a link, a pipe, a device, a folder or an oversized file, which would otherwise block or swamp
    // the scan.
    std::optional<QByteArray> readRegularFile() const;
    // Writes a temporary file beside the entry, then renames it over the entry; 0 or the errno. On failure the
    // entry is untouched and the temporary file is gone.
    int replaceAtomically(const QByteArray& data) const;
    int remove() const; // unlinks the entry itself (a link as a link); 0 or the errno

private:
    int m_folder = -1;
    int m_folderError = 0;
    QByteArray m_name;
};

} // namespace StartupFiles
