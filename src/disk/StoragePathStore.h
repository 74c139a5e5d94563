#pragma once

#include <QtGlobal>

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

// The names met by one scan, as a tree of folders in one byte arena. Each entry is
// [uint32 parent folder][uint8 name length][name bytes] (a name is at most 255 bytes), so a file costs its own
// name plus a few bytes, and a path is rebuilt from its folders only when it is read.
class StoragePathStore {
public:
    explicit StoragePathStore(std::string rootPath) : m_rootPath(std::move(rootPath)) { addFolder(0, {}); }

    quint64 addEntry(quint32 parent, std::string_view name) {
        const quint64 offset = m_bytes.size();
        m_bytes.resize(offset + sizeof(quint32) + 1 + name.size());
        std::memcpy(m_bytes.data() + offset, &parent, sizeof parent);
        m_bytes[offset + sizeof parent] = char(static_cast<unsigned char>(name.size()));
        std::memcpy(m_bytes.data() + offset + sizeof parent + 1, name.data(), name.size());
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

    void shrinkToFit() {
        m_bytes.shrink_to_fit();
        m_folders.shrink_to_fit();
    }

private:
    quint32 parent(quint64 entry) const {
        quint32 value;
        std::memcpy(&value, m_bytes.data() + entry, sizeof value);
        return value;
    }
    std::string_view name(quint64 entry) const {
        const auto length = static_cast<unsigned char>(m_bytes[entry + sizeof(quint32)]);
        return {m_bytes.data() + entry + sizeof(quint32) + 1, length};
    }

    std::string m_rootPath;
    std::vector<char> m_bytes;
    std::vector<quint64> m_folders;   // entry of each folder; folder 0 is the root
};
