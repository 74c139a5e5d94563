#include "platform/PropertyList.h"

#include <plist/plist.h>

#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

namespace {

constexpr qsizetype binaryHeaderBytes = 8;
// libplist's XML reader decodes each character reference ("&amp;") by moving the rest of its text down, so a text
// of many references costs their count times its length: a few megabytes of "&amp;" take minutes. The reader is
// allowed this many bytes of such moves over a whole list (well under a second); a real list needs thousands.
constexpr qint64 maximumReferenceMoves = qint64(1) << 34;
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
        // Depth, unfolded count and bytes all come from an explicit stack: every reference is followed as libplist
        // follows it, so a shared object counts once per place it is used, and a cycle only ever gets deeper.
        std::vector<std::pair<quint64, int>> pending{{m_trailer.topObject, 1}};
        qint64 visited = 0;
        quint64 bytes = 0;
        quint64 entries = 0;
        while (!pending.empty()) {
            const auto [index, depth] = pending.back();
            pending.pop_back();
            if (++visited + qint64(pending.size()) > PropertyList::maximumUnfoldedNodes)
                return false;
            const auto object = objectAt(index);
            if (!object)
                return false;
            if (object->isContainer && depth > limit)
                return false;
            bytes += object->bytes;
            if (bytes > quint64(PropertyList::maximumUnfoldedBytes))
                return false;
            entries += object->entries;
            if (object->entries > quint64(PropertyList::maximumDictionaryEntries) ||
                entries > quint64(PropertyList::maximumEntries))
                return false;
            for (const quint64 child : object->children)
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

    struct Object {
        bool isContainer = false;
        quint64 bytes = 0;             // what a data object or a string holds once built
        quint64 entries = 0;           // a dictionary's keys
        std::vector<quint64> children; // a dictionary's keys included
    };

    // A count in the low nibble of the marker at `position`, or, for 0xF, in the integer object that follows it
    // (marker 0x1n, then 2^n big-endian bytes); `position` moves past it.
    std::optional<quint64> countAt(quint64& position) const {
        const quint64 end = m_trailer.offsetTableOffset;
        quint64 count = m_bytes[position++] & 0x0F;
        if (count != 0x0F)
            return count;
        if (position >= end || (m_bytes[position] >> 4) != 0x1 || (m_bytes[position] & 0x0F) > 3)
            return std::nullopt;
        const quint64 countSize = quint64(1) << (m_bytes[position] & 0x0F);
        if (end - position - 1 < countSize)
            return std::nullopt;
        count = bigEndian(m_bytes + position + 1, countSize);
        position += 1 + countSize;
        return count;
    }

    // What an array, set or dictionary refers to, or how many bytes a data object or a string builds into; nothing
    // when the object, its contents or its references lie outside the data.
    std::optional<Object> objectAt(quint64 index) const {
        const quint64 offset =
            bigEndian(m_bytes + m_trailer.offsetTableOffset + index * m_trailer.offsetSize, m_trailer.offsetSize);
        const quint64 end = m_trailer.offsetTableOffset;
        if (offset < quint64(binaryHeaderBytes) || offset >= end)
            return std::nullopt;
        const int type = m_bytes[offset] >> 4;
        const bool isArrayOrSet = type == 0xA || type == 0xC;
        const bool isDictionary = type == 0xD;
        // Data, an ASCII string and a UTF-16 string, which libplist turns into UTF-8 of up to 3 bytes a unit.
        const quint64 storedUnit = type == 0x6 ? 2 : 1;
        const quint64 builtUnit = type == 0x6 ? 3 : 1;
        const bool isText = type == 0x4 || type == 0x5 || type == 0x6;
        if (!isArrayOrSet && !isDictionary && !isText)
            return Object{};
        quint64 position = offset;
        const std::optional<quint64> count = countAt(position);
        if (!count)
            return std::nullopt;
        if (isText) {
            if (*count > (end - position) / storedUnit)
                return std::nullopt;
            return Object{false, *count * builtUnit, 0, {}};
        }
        const quint64 references = isDictionary ? 2 : 1;
        if (*count > (end - position) / m_trailer.referenceSize / references)
            return std::nullopt;
        Object container{true, 0, isDictionary ? *count : 0, {}};
        container.children.reserve(*count * references);
        for (quint64 i = 0; i < *count * references; ++i) {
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

bool isXmlSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Follows XML the way libplist's reader tokenizes it, so the depth and the entries measured are those it builds: markup
// where it reads markup, text where it reads text, a tag name ending where its name ends. Wherever the two could part
// (a NUL, which ends a tag name inside libplist; a quote around a delimiter, which it skips in some places and not in
// others; an internal DTD subset; text or CDATA between elements), the list is refused: no tool writes that.
class XmlWalk {
public:
    explicit XmlWalk(const QByteArray& data) : m_data(data) {}

    bool withinLimit(int limit) {
        if (m_data.contains('\0'))
            return false;
        for (;;) {
            skipSpace();
            if (m_at >= m_data.size())
                return true;
            if (m_data.at(m_at) != '<')
                return false;
            ++m_at;
            if (!markup(limit))
                return false;
        }
    }

private:
    struct Tag {
        QByteArray name;
        bool empty = false;
    };

    bool markup(int limit) {
        if (startsHere("?"))
            return skipPast("?>", true);
        if (startsHere("!--")) {
            m_at += 3;
            return skipPast("-->", false);
        }
        if (startsHere("!DOCTYPE")) {
            m_at += 8;
            return skipDoctype();
        }
        if (startsHere("!"))
            return false;
        const std::optional<Tag> tag = readTag();
        if (!tag)
            return false;
        if (tag->name == "dict" || tag->name == "array") {
            if (qsizetype(m_open.size()) + 1 > limit)
                return false;
            if (!tag->empty)
                m_open.push_back(0);
        } else if (tag->name == "/dict" || tag->name == "/array") {
            if (!m_open.empty())
                m_open.pop_back();
        } else {
            if (tag->name == "key" && !countEntry())
                return false;
            if (!tag->empty && isTextElement(tag->name))
                return skipText(tag->name);
        }
        return true;
    }

    // libplist files a key's entry in the innermost open container. A key in an array only becomes a string there,
    // and a second key in a row the value of the first, but both count all the same: no writer puts them there.
    bool countEntry() {
        if (!m_open.empty() && ++m_open.back() > PropertyList::maximumDictionaryEntries)
            return false;
        return ++m_entries <= PropertyList::maximumEntries;
    }

    static bool isTextElement(const QByteArray& name) {
        for (const char* text : {"key", "string", "data", "date", "integer", "real", "true", "false"}) {
            if (name == text)
                return true;
        }
        return false;
    }

    // The name runs to the first space or angle bracket; the rest of the tag to its '>'.
    std::optional<Tag> readTag() {
        const qsizetype nameStart = m_at;
        qsizetype nameEnd = nameStart;
        while (nameEnd < m_data.size() && !isXmlSpace(m_data.at(nameEnd)) && m_data.at(nameEnd) != '<' &&
               m_data.at(nameEnd) != '>')
            ++nameEnd;
        const qsizetype close = unquotedFirstOf(nameEnd, "<>");
        if (close < 0 || m_data.at(close) != '>')
            return std::nullopt;
        Tag tag{m_data.sliced(nameStart, nameEnd - nameStart), m_data.at(close - 1) == '/'};
        if (tag.empty && close - 1 < nameEnd)
            tag.name.truncate(close - 1 - nameStart);
        m_at = close + 1;
        return tag;
    }

    bool skipDoctype() {
        const qsizetype end = unquotedFirstOf(m_at, "[>");
        if (end < 0 || m_data.at(end) != '>')
            return false;
        m_at = end + 1;
        return true;
    }

    // Text up to the element's own closing tag, with comments and CDATA sections inside it.
    bool skipText(const QByteArray& name) {
        const qsizetype textStart = m_at;
        for (;;) {
            const qsizetype open = m_data.indexOf('<', m_at);
            if (open < 0 || open + 1 >= m_data.size())
                return false;
            m_at = open + 1;
            if (startsHere("!--")) {
                m_at += 3;
                if (!skipPast("-->", false))
                    return false;
            } else if (startsHere("![CDATA[")) {
                m_at += 8;
                if (!skipPast("]]>", false))
                    return false;
            } else if (startsHere("/") && QByteArrayView(m_data).sliced(m_at + 1).startsWith(name)) {
                const QByteArrayView text = QByteArrayView(m_data).sliced(textStart, m_at - 1 - textStart);
                m_referenceMoves += qint64(text.count('&')) * text.size();
                if (m_referenceMoves > maximumReferenceMoves)
                    return false;
                m_at += 1 + name.size();
                skipSpace();
                if (m_at >= m_data.size() || m_data.at(m_at) != '>')
                    return false;
                ++m_at;
                return true;
            } else {
                return false;
            }
        }
    }

    // The first of `stops` from `from`; -1 when there is none, or when a quote is open before it, since a quoted
    // delimiter is skipped by some of libplist's searches and not by others.
    qsizetype unquotedFirstOf(qsizetype from, const char* stops) const {
        for (qsizetype i = from; i < m_data.size(); ++i) {
            if (std::strchr(stops, m_data.at(i)) && m_data.at(i) != '\0')
                return m_data.mid(from, i - from).count('"') % 2 == 0 ? i : -1;
        }
        return -1;
    }

    bool skipPast(const char* terminator, bool quotesMatter) {
        const qsizetype found = m_data.indexOf(terminator, m_at);
        if (found < 0 || (quotesMatter && m_data.mid(m_at, found - m_at).count('"') % 2 != 0))
            return false;
        m_at = found + qsizetype(qstrlen(terminator));
        return true;
    }

    bool startsHere(const char* text) const { return QByteArrayView(m_data).sliced(m_at).startsWith(text); }

    void skipSpace() {
        while (m_at < m_data.size() && isXmlSpace(m_data.at(m_at)))
            ++m_at;
    }

    const QByteArray& m_data;
    qsizetype m_at = 0;
    qint64 m_referenceMoves = 0;
    std::vector<qint64> m_open; // the keys in each open array or dictionary, the innermost last
    qint64 m_entries = 0;
};

} // namespace

namespace PropertyList {

void NodeFree::operator()(void* node) const {
    plist_free(static_cast<plist_t>(node));
}

bool withinLimits(const QByteArray& data, int limit) {
    if (data.size() >= binaryHeaderBytes && plist_is_binary(data.constData(), uint32_t(binaryHeaderBytes)))
        return BinaryWalk(data).withinLimits(limit);
    return data.size() <= maximumUnfoldedBytes && XmlWalk(data).withinLimit(limit);
}

qint64 xmlBytesAtLeast(const void* node) {
    const auto escaped = [](const char* text, quint64 length) {
        qint64 bytes = qint64(length);
        for (const char* c = text; c != text + length; ++c)
            bytes += *c == '&' ? 4 : *c == '<' || *c == '>' ? 3 : 0; // "&amp;", "&lt;", "&gt;"
        return bytes;
    };
    const auto item = plist_t(node);
    uint64_t length = 0;
    switch (plist_get_node_type(item)) {
    case PLIST_STRING: {
        const char* text = plist_get_string_ptr(item, &length);
        return text ? escaped(text, length) : 0;
    }
    case PLIST_DATA:
        plist_get_data_ptr(item, &length);
        return qint64((length + 2) / 3 * 4);
    case PLIST_ARRAY: {
        plist_array_iter iterator = nullptr;
        plist_array_new_iter(item, &iterator);
        const std::unique_ptr<void, decltype(&std::free)> owned(iterator, &std::free);
        qint64 bytes = 0;
        for (plist_t child = nullptr; iterator;) {
            plist_array_next_item(item, iterator, &child);
            if (!child)
                break;
            bytes += xmlBytesAtLeast(child);
        }
        return bytes;
    }
    case PLIST_DICT: {
        plist_dict_iter iterator = nullptr;
        plist_dict_new_iter(item, &iterator);
        const std::unique_ptr<void, decltype(&std::free)> owned(iterator, &std::free);
        qint64 bytes = 0;
        for (;;) {
            char* key = nullptr;
            plist_t child = nullptr;
            if (iterator)
                plist_dict_next_item(item, iterator, &key, &child);
            if (!child) {
                std::free(key);
                break;
            }
            bytes += escaped(key, key ? std::strlen(key) : 0) + xmlBytesAtLeast(child);
            std::free(key);
        }
        return bytes;
    }
    default:
        return 0;
    }
}

Node parse(const QByteArray& data) {
    if (data.isEmpty() || quint64(data.size()) > std::numeric_limits<uint32_t>::max() || !withinLimits(data))
        return nullptr;
    plist_t root = nullptr;
    plist_from_memory(data.constData(), uint32_t(data.size()), &root);
    return Node(root);
}

} // namespace PropertyList
