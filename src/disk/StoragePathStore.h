#pragma once

#include <QtGlobal>

#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// The names met by one scan, as a tree of folders in a byte arena. Each entry is
// [uint32 parent folder][uint8 name length][name bytes] (a name is at most 255 bytes), so a file costs its own
// name plus a few bytes, and a path is rebuilt from its folders only when it is read.
class StoragePathStore {
public:
    explicit StoragePathStore(std::string rootPath) : m_rootPath(std::move(rootPath)) { addFolder(0, {}); }

    quint64 addEntry(quint32 parent, std::string_view name) {
        const size_t needed = sizeof(quint32) + 1 + name.size();
        // Fixed-size chunks: the arena grows without ever copying what it already holds.
        if (m_chunks.empty() || m_used + needed > chunkSize) {
            m_chunks.push_back(std::make_unique<char[]>(chunkSize));
            m_used = 0;
        }
        const quint64 offset = quint64(m_chunks.size() - 1) * chunkSize + m_used;
        char* at = m_chunks.back().get() + m_used;
        std::memcpy(at, &parent, sizeof parent);
        at[sizeof parent] = char(static_cast<unsigned char>(name.size()));
        std::memcpy(at + sizeof parent + 1, name.data(), name.size());
        m_used += needed;
        return offset;
    }
    quint32 addFolder(quint32 parent, std::string_view name) {
        m_folders.push_back(addEntry(parent, name));
        return quint32(m_folders.size() - 1);
    }

    // The bytes of the path of an entry made by addEntry().
    std::string path(quint64 entry) const {
        std::vector<std::string_view> parts{name(entry)};
        for (quint32 folder = parent(entry); folder != 0; folder = parent(m_folders[folder]))
            parts.push_back(name(m_folders[folder]));
        std::string result = m_rootPath;
        for (auto part = parts.rbegin(); part != parts.rend(); ++part) {
            if (result.empty() || result.back() != '/')
                result.push_back('/');
            result.append(*part);
        }
        return result;
    }

    void shrinkToFit() { m_folders.shrink_to_fit(); }

private:
    static constexpr size_t chunkSize = size_t(1) << 20;

    const char* entryBytes(quint64 entry) const { return m_chunks[entry / chunkSize].get() + entry % chunkSize; }
    quint32 parent(quint64 entry) const {
        quint32 value;
        std::memcpy(&value, entryBytes(entry), sizeof value);
        return value;
    }
    std::string_view name(quint64 entry) const {
        const char* at = entryBytes(entry);
        return {at + sizeof(quint32) + 1, static_cast<unsigned char>(at[sizeof(quint32)])};
    }

    std::string m_rootPath;
    std::vector<std::unique_ptr<char[]>> m_chunks;
    size_t m_used = 0;
    std::vector<quint64> m_folders; // entry of each folder; folder 0 is the root
};
