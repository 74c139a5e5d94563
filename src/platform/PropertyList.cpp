#include "platform/PropertyList.h"

#include <plist/plist.h>

#include <limits>
#include <optional>
#include <utility>
#include <vector>

namespace {

constexpr qsizetype binaryHeaderBytes = 8;
constexpr qsizetype binaryTrailerBytes = 32;

// A binary list's layout, from its last 32 bytes.
struct Trailer {
    quint64 offsetSize = 0;
    quint64 referenceSize = 0;
    quint64 objectCount = 0;
    quint64 topObject = 0;
    quint64 offsetTableOffset = 0;
};

quint64 bigEndian(const uchar* bytes, quint64 size) {
    quint64 value = 0;
    for (quint64 i = 0; i < size; ++i)
        value = (value << 8) | bytes[i];
    return value;
}

class BinaryWalk {
public:
    explicit BinaryWalk(const QByteArray& data)
        : m_bytes(reinterpret_cast<const uchar*>(data.constData())), m_size(quint64(data.size())) {}

    bool withinLimits(int limit) {
        if (!readTrailer())
            return false;
        // Depth and unfolded count both come from an explicit stack: every reference is followed as libplist
        // follows it, so a shared object counts once per place it is used, and a cycle only ever gets deeper.
        std::vector<std::pair<quint64, int>> pending{{m_trailer.topObject, 1}};
        qint64 visited = 0;
        while (!pending.empty()) {
            const auto [object, depth] = pending.back();
            pending.pop_back();
            if (++visited + qint64(pending.size()) > PropertyList::maximumUnfoldedNodes)
                return false;
            const auto container = containerAt(object);
            if (!container)
                return false;
            if (container->isContainer && depth > limit)
                return false;
            for (const quint64 child : container->children)
                pending.emplace_back(child, depth + 1);
        }
        return true;
    }

private:
    bool readTrailer() {
        if (m_size < quint64(binaryHeaderBytes + binaryTrailerBytes))
            return false;
        const uchar* t = m_bytes + m_size - binaryTrailerBytes;
        m_trailer.offsetSize = t[6];
        m_trailer.referenceSize = t[7];
        m_trailer.objectCount = bigEndian(t + 8, 8);
        m_trailer.topObject = bigEndian(t + 16, 8);
        m_trailer.offsetTableOffset = bigEndian(t + 24, 8);
        const quint64 tableEnd = m_size - binaryTrailerBytes;
        const Trailer& tr = m_trailer;
        return tr.offsetSize >= 1 && tr.offsetSize <= 8 && tr.referenceSize >= 1 && tr.referenceSize <= 8 &&
               tr.objectCount > 0 && tr.topObject < tr.objectCount &&
               tr.offsetTableOffset >= quint64(binaryHeaderBytes) && tr.offsetTableOffset <= tableEnd &&
               tr.objectCount <= (tableEnd - tr.offsetTableOffset) / tr.offsetSize;
    }

    struct Container {
        bool isContainer = false;
        std::vector<quint64> children; // a dictionary's keys included
    };

    // What an array, set or dictionary refers to; no children for any other object; nothing when the object or
    // its references lie outside the data.
    std::optional<Container> containerAt(quint64 object) const {
        const quint64 offset =
            bigEndian(m_bytes + m_trailer.offsetTableOffset + object * m_trailer.offsetSize, m_trailer.offsetSize);
        const quint64 end = m_trailer.offsetTableOffset;
        if (offset < quint64(binaryHeaderBytes) || offset >= end)
            return std::nullopt;
        const uchar marker = m_bytes[offset];
        const int type = marker >> 4;
        const bool isArrayOrSet = type == 0xA || type == 0xC;
        const bool isDictionary = type == 0xD;
        if (!isArrayOrSet && !isDictionary)
            return Container{};
        quint64 position = offset + 1;
        quint64 count = marker & 0x0F;
        if (count == 0x0F) {
            // The count follows as an integer object: marker 0x1n, then 2^n big-endian bytes.
            if (position >= end || (m_bytes[position] >> 4) != 0x1 || (m_bytes[position] & 0x0F) > 3)
                return std::nullopt;
            const quint64 countSize = quint64(1) << (m_bytes[position] & 0x0F);
            if (end - position - 1 < countSize)
                return std::nullopt;
            count = bigEndian(m_bytes + position + 1, countSize);
            position += 1 + countSize;
        }
        const quint64 references = isDictionary ? 2 : 1;
        if (count > (end - position) / m_trailer.referenceSize / references)
            return std::nullopt;
        Container container{true, {}};
        container.children.reserve(count * references);
        for (quint64 i = 0; i < count * references; ++i) {
            const quint64 child = bigEndian(m_bytes + position + i * m_trailer.referenceSize, m_trailer.referenceSize);
            if (child >= m_trailer.objectCount)
                return std::nullopt;
            container.children.push_back(child);
        }
        return container;
    }

    const uchar* m_bytes;
    quint64 m_size;
    Trailer m_trailer;
};

bool startsWithAt(const QByteArray& data, qsizetype at, const char* text) {
    return QByteArrayView(data).sliced(at).startsWith(QByteArrayView(text));
}

// Position just past `terminator` from `from`, or the end of the data.
qsizetype skipPast(const QByteArray& data, qsizetype from, const char* terminator) {
    const qsizetype found = data.indexOf(terminator, from);
    return found < 0 ? data.size() : found + qsizetype(qstrlen(terminator));
}

bool isContainerTag(const QByteArray& data, qsizetype nameStart) {
    for (const char* name : {"array", "dict"}) {
        if (!startsWithAt(data, nameStart, name))
            continue;
        const qsizetype after = nameStart + qsizetype(qstrlen(name));
        if (after >= data.size())
            return false;
        const char c = data.at(after);
        return c == '>' || c == '/' || c == ' ' || c == '\t' || c == '\r' || c == '\n';
    }
    return false;
}

// Counts open <array> and <dict> elements; comments, CDATA sections, declarations and processing instructions
// are skipped, so text inside them never counts.
bool xmlWithinLimit(const QByteArray& data, int limit) {
    int depth = 0;
    qsizetype at = 0;
    while ((at = data.indexOf('<', at)) >= 0) {
        if (startsWithAt(data, at, "<!--")) {
            at = skipPast(data, at + 4, "-->");
        } else if (startsWithAt(data, at, "<![CDATA[")) {
            at = skipPast(data, at + 9, "]]>");
        } else if (startsWithAt(data, at, "<?")) {
            at = skipPast(data, at + 2, "?>");
        } else if (startsWithAt(data, at, "<!")) {
            at = skipPast(data, at + 2, ">");
        } else if (startsWithAt(data, at, "</")) {
            if (isContainerTag(data, at + 2) && depth > 0)
                --depth;
            at = skipPast(data, at + 2, ">");
        } else {
            const qsizetype close = data.indexOf('>', at + 1);
            const bool selfClosing = close > 0 && data.at(close - 1) == '/';
            if (isContainerTag(data, at + 1) && (selfClosing ? depth + 1 > limit : ++depth > limit))
                return false;
            at = close < 0 ? data.size() : close + 1;
        }
    }
    return true;
}

} // namespace

namespace PropertyList {

void NodeFree::operator()(void* node) const {
    plist_free(static_cast<plist_t>(node));
}

bool withinLimits(const QByteArray& data, int limit) {
    if (data.size() >= binaryHeaderBytes && plist_is_binary(data.constData(), uint32_t(binaryHeaderBytes)))
        return BinaryWalk(data).withinLimits(limit);
    return xmlWithinLimit(data, limit);
}

Node parse(const QByteArray& data) {
    if (data.isEmpty() || quint64(data.size()) > std::numeric_limits<uint32_t>::max() || !withinLimits(data))
        return nullptr;
    plist_t root = nullptr;
    plist_from_memory(data.constData(), uint32_t(data.size()), &root);
    return Node(root);
}

} // namespace PropertyList
