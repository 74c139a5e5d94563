#pragma once

#include "platform/ChunkedArray.h"

#include <QtGlobal>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// The paths of a scan's same-size groups. File names lie in blocks of bytes, each entry a length byte and the
// name (a name is at most 255 bytes); the entries of one folder's files follow each other, so a run table finds a
// file's folder without a parent field per file. Folders keep their parent and name in a table. The grouped
// files are one array of entries in which each group is a span, and a path becomes text only when it is read.
class StoragePathStore {
public:
    static constexpr size_t blockSize = size_t(1) << 18;

    struct Folder {
        quint32 parent; // 0 is the root, which is its own parent
        quint32 nameLength;
        quint64 nameOffset; // in folderNames
    };
    struct FileRun {
        quint64 firstEntry; // entries from here up to the next run's first belong to `folder`
        quint32 folder;
    };

    explicit StoragePathStore(std::string rootPath) : m_rootPath(std::move(rootPath)) {
        m_folders.push_back({0, 0, 0});
    }

    // Filling, by the scan that owns the store, before it is shared.
    std::vector<std::unique_ptr<char[]>>& blocks() { return m_blocks; }
    quint32 addFolder(quint32 parent, std::string_view name) {
        m_folders.push_back({parent, quint32(name.size()), quint64(m_folderNames.size())});
        m_folderNames.append(name);
        return quint32(m_folders.size() - 1);
    }
    void addRun(quint64 firstEntry, quint32 folder) { m_runs.push_back({firstEntry, folder}); }
    ChunkedArray<quint32>& members() { return m_members; }

    std::string_view entryName(quint64 entry) const {
        const char* at = m_blocks[entry / blockSize].get() + entry % blockSize;
        return {at + 1, static_cast<unsigned char>(at[0])};
    }
    std::string_view folderName(quint32 folder) const {
        return std::string_view(m_folderNames).substr(m_folders[folder].nameOffset, m_folders[folder].nameLength);
    }
    quint32 folderParent(quint32 folder) const { return m_folders[folder].parent; }
    size_t folderCount() const { return m_folders.size(); }

    // The bytes of the path of a file entry.
    std::string entryPath(quint64 entry) const {
        const auto run = std::upper_bound(m_runs.begin(), m_runs.end(), entry,
                                          [](quint64 value, const FileRun& r) { return value < r.firstEntry; });
        std::vector<std::string_view> parts{entryName(entry)};
        for (quint32 folder = run == m_runs.begin() ? 0 : std::prev(run)->folder; folder != 0;
             folder = m_folders[folder].parent)
            parts.push_back(folderName(folder));
        std::string result = m_rootPath;
        for (auto part = parts.rbegin(); part != parts.rend(); ++part) {
            if (result.empty() || result.back() != '/')
                result.push_back('/');
            result.append(*part);
        }
        return result;
    }
    // The bytes of the path of the grouped file at `index`.
    std::string memberPath(quint64 index) const { return entryPath(m_members[index]); }

private:
    std::string m_rootPath;
    std::vector<std::unique_ptr<char[]>> m_blocks;
    std::vector<FileRun> m_runs; // in ascending order of firstEntry
    std::vector<Folder> m_folders;
    std::string m_folderNames;
    ChunkedArray<quint32> m_members; // entries are 32-bit: the blocks of a store hold at most 4 GiB of names
};
