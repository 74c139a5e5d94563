#include "platform/SettingsText.h"

#include <QHash>
#include <QStringDecoder>

#include <algorithm>
#include <cstring>
#include <functional>
#include <limits>
#include <map>
#include <string_view>
#include <utility>

namespace {

const QString generalSection = QStringLiteral("[General]");
constexpr QChar byteOrderMark(0xfeff);

// Past this many slots looked at for one key, the keys were picked to collide: the table starts over with Qt's hash,
// seeded for each run, which is slower but cannot be aimed at.
constexpr int maximumProbes = 64;

QString escaped(const QString& text, bool isKey) {
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\\'))
            out += QStringLiteral("\\\\");
        else if (c == QLatin1Char('\n'))
            out += QStringLiteral("\\n");
        else if (c == QLatin1Char('\r'))
            out += QStringLiteral("\\r");
        else if (c == QChar(u'\0'))
            out += QStringLiteral("\\0");
        // A key must not end early at "=", read as a section or a comment, nor open with a byte order mark, which
        // decoding the line drops; a value must not read as a typed "@..." value.
        else if ((isKey && c == QLatin1Char('=')) ||
                 (i == 0 && isKey &&
                  (c == QLatin1Char('[') || c == QLatin1Char(';') || c == QLatin1Char('#') || c == byteOrderMark)) ||
                 (i == 0 && !isKey && c == QLatin1Char('@')))
            out += QLatin1Char('\\') + c;
        else
            out += c;
    }
    return out;
}

// A key line never ends in a lone backslash.
QString unescaped(QStringView text) {
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c != QLatin1Char('\\')) {
            out += c;
            continue;
        }
        if (++i == text.size())
            break;
        const QChar next = text.at(i);
        if (next == QLatin1Char('n'))
            out += QLatin1Char('\n');
        else if (next == QLatin1Char('r'))
            out += QLatin1Char('\r');
        else if (next == QLatin1Char('0'))
            out += QChar(u'\0');
        else
            out += next;
    }
    return out;
}

// The first "=" that no backslash escapes. A byte after a backslash is never "=" nor a backslash when it is part of a
// longer UTF-8 sequence, so the bytes split where the decoded text would.
qsizetype separatorIndex(QByteArrayView line) {
    for (qsizetype i = 0; i < line.size(); ++i) {
        if (line.at(i) == '\\')
            ++i;
        else if (line.at(i) == '=')
            return i;
    }
    return -1;
}

bool endsInDanglingBackslash(QByteArrayView text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) == '\\' && ++i == text.size())
            return true;
    }
    return false;
}

bool isAscii(QByteArrayView bytes) {
    return std::all_of(bytes.begin(), bytes.end(), [](char c) { return uchar(c) < 0x80; });
}

// Written back as it is: no byte that a key line would write escaped or differently.
bool writesAsItIs(QByteArrayView bytes) {
    return std::all_of(bytes.begin(), bytes.end(),
                       [](char c) { return c != '\\' && (c == '\t' || (uchar(c) >= 0x20 && uchar(c) < 0x7f)); });
}

struct LineKind {
    bool opensSection = false;
    bool opensGeneral = false;
    bool isComment = false;
};

// What a line is once the white space around it is left out: plain ASCII is looked at as bytes, anything else through
// its decoded text, whose white space includes Unicode's.
LineKind kindOf(QByteArrayView bytes) {
    if (isAscii(bytes)) {
        const QByteArrayView trimmed = bytes.trimmed();
        return {trimmed.startsWith('['), trimmed == QByteArrayView("[General]"),
                trimmed.startsWith(';') || trimmed.startsWith('#')};
    }
    const QString decoded = QString::fromUtf8(bytes);
    const QStringView trimmed = QStringView(decoded).trimmed();
    return {trimmed.startsWith(QLatin1Char('[')), trimmed == generalSection,
            trimmed.startsWith(QLatin1Char(';')) || trimmed.startsWith(QLatin1Char('#'))};
}

// A "key=value" line, or not: Qt's typed values ("@Variant(...)", "@ByteArray(...)") are not, since this format never
// writes one unescaped, and neither is a line whose key is nothing once decoded (a lone byte order mark).
bool carriesKey(QByteArrayView bytes) {
    const qsizetype separator = separatorIndex(bytes);
    if (separator <= 0)
        return false;
    const QByteArrayView rawValue = bytes.sliced(separator + 1);
    if (rawValue.startsWith('@') || endsInDanglingBackslash(rawValue))
        return false;
    return isAscii(bytes) || (bytes.isValidUtf8() && !QString::fromUtf8(bytes.first(separator)).isEmpty());
}

// A value is the middle of its line: a byte order mark at its start is part of it, not a mark of the text's encoding.
QString decodedValue(QByteArrayView bytes) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
    return decoder(bytes);
}

QByteArray keyLine(const QString& key, const QString& value) {
    return (escaped(key, true) + QLatin1Char('=') + escaped(value, false) + QLatin1Char('\n')).toUtf8();
}

} // namespace

static_assert(SettingsText::maximumBytes < std::numeric_limits<quint32>::max() / 2, "offsets are 32-bit");

SettingsText::SettingsText(QByteArray text) : m_text(std::move(text)) {
    if (!m_text.isEmpty() && !m_text.endsWith('\n'))
        m_text += '\n';
    bool inGeneral = true; // lines before any section header belong to it
    bool beforeSections = true;
    bool inFirstGeneral = false;
    qsizetype afterTopKeys = -1; // where new keys go if no "[General]" header turns up
    const char* const data = m_text.constData();
    for (qsizetype start = 0; start < m_text.size();) {
        if (data[start] == '\n') {
            ++start;
            continue;
        }
        const auto* feed = static_cast<const char*>(std::memchr(data + start, '\n', size_t(m_text.size() - start)));
        const qsizetype end = feed - data + 1;
        QByteArrayView bytes(data + start, end - 1 - start);
        if (bytes.endsWith('\r'))
            bytes.chop(1);
        const LineKind kind = kindOf(bytes);
        if (kind.opensSection) {
            beforeSections = false;
            inFirstGeneral = kind.opensGeneral && !m_hasGeneral;
            if (inFirstGeneral) {
                m_hasGeneral = true;
                m_newKeysAt = end;
            }
            inGeneral = kind.opensGeneral;
        } else if (inGeneral && !kind.isComment && carriesKey(bytes)) {
            index(quint32(start));
            if (inFirstGeneral)
                m_newKeysAt = end;
            if (beforeSections)
                afterTopKeys = end;
        }
        start = end;
    }
    if (!m_hasGeneral)
        m_newKeysAt = afterTopKeys;
}

void SettingsText::index(quint32 start) {
    const auto line = quint32(m_keyLines.size());
    m_keyLines.push_back({start, line});
    if (2 * (m_usedSlots + 1) > m_slots.size())
        rebuildSlots(std::max<size_t>(16, 2 * m_slots.size()));
    QByteArray buffer;
    const QByteArrayView key = keyBytes(line, buffer);
    quint32 hash = hashOf(key);
    int probes = 0;
    size_t at = slotOf(key, hash, &probes);
    if (probes > maximumProbes && !m_seededHash) {
        m_seededHash = true;
        rebuildSlots(m_slots.size());
        hash = hashOf(key);
        at = slotOf(key, hash);
    }
    Slot& slot = m_slots[at];
    if (slot.line == noLine) {
        slot = {line, hash};
        ++m_usedSlots;
    } else {
        m_keyLines[slot.line].last = line;
        m_keyLines.back().last = noLine;
    }
}

// Each key goes again where its hash puts it: the hash kept in its slot, or a new one when the hash changed.
void SettingsText::rebuildSlots(size_t count) {
    const std::vector<Slot> old = std::exchange(m_slots, std::vector<Slot>(count, Slot{noLine, 0}));
    QByteArray buffer;
    for (Slot slot : old) {
        if (slot.line == noLine)
            continue;
        if (m_seededHash)
            slot.hash = hashOf(keyBytes(slot.line, buffer));
        size_t at = slot.hash & (count - 1);
        while (m_slots[at].line != noLine)
            at = (at + 1) & (count - 1);
        m_slots[at] = slot;
    }
}

quint32 SettingsText::lineEnd(quint32 line) const {
    const char* const from = m_text.constData() + m_keyLines[line].start;
    const auto* feed = static_cast<const char*>(std::memchr(from, '\n', size_t(m_text.constEnd() - from)));
    return quint32(feed - m_text.constData() + 1);
}

QByteArrayView SettingsText::lineText(quint32 line) const {
    const quint32 start = m_keyLines[line].start;
    const QByteArrayView bytes(m_text.constData() + start, qsizetype(lineEnd(line) - start) - 1);
    return bytes.endsWith('\r') ? bytes.chopped(1) : bytes;
}

QByteArrayView SettingsText::keyBytes(quint32 line, QByteArray& buffer) const {
    const QByteArrayView text = lineText(line);
    const QByteArrayView key = text.first(separatorIndex(text));
    if (isAscii(key) && !key.contains('\\'))
        return key;
    buffer = keyOf(line).toUtf8();
    return buffer;
}

QString SettingsText::keyOf(quint32 line) const {
    const QByteArrayView text = lineText(line);
    return unescaped(QString::fromUtf8(text.first(separatorIndex(text))));
}

QString SettingsText::valueOf(quint32 line) const {
    const QByteArrayView text = lineText(line);
    return unescaped(decodedValue(text.sliced(separatorIndex(text) + 1)));
}

quint32 SettingsText::hashOf(QByteArrayView keyBytes) const {
    if (m_seededHash)
        return quint32(qHash(keyBytes, QHashSeed::globalSeed()));
    return quint32(std::hash<std::string_view>()(std::string_view(keyBytes.data(), size_t(keyBytes.size()))));
}

size_t SettingsText::slotOf(QByteArrayView keyBytes, quint32 hash, int* probes) const {
    const size_t mask = m_slots.size() - 1;
    QByteArray buffer;
    for (size_t at = hash & mask;; at = (at + 1) & mask) {
        if (probes)
            ++*probes;
        const Slot& slot = m_slots[at];
        if (slot.line == noLine || (slot.hash == hash && this->keyBytes(slot.line, buffer) == keyBytes))
            return at;
    }
}

std::optional<quint32> SettingsText::firstLineOf(const QString& key) const {
    if (m_slots.empty())
        return std::nullopt;
    const QByteArray bytes = key.toUtf8();
    const quint32 line = m_slots[slotOf(bytes, hashOf(bytes))].line;
    return line == noLine ? std::nullopt : std::optional(line);
}

std::optional<QString> SettingsText::value(const QString& key) const {
    const auto change = m_changes.constFind(key);
    if (change != m_changes.cend())
        return *change;
    const auto first = firstLineOf(key);
    return first ? std::optional(valueOf(m_keyLines[*first].last)) : std::nullopt;
}

bool SettingsText::remove(const QString& key) {
    if (!value(key))
        return false;
    m_changes.insert(key, std::nullopt);
    return true;
}

QByteArray SettingsText::serialized() const {
    QByteArray added;
    std::map<quint32, std::optional<QString>> changedLines;
    for (auto it = m_changes.cbegin(); it != m_changes.cend(); ++it) {
        if (const auto first = firstLineOf(it.key()))
            changedLines.emplace(*first, it.value());
        else if (it.value())
            added += keyLine(it.key(), *it.value());
    }
    QByteArray out;
    out.reserve(m_text.size() + added.size() + generalSection.size() + 1);
    if (!m_hasGeneral)
        out += generalSection.toUtf8() + '\n';
    qsizetype copied = 0;
    const auto copyTo = [&](qsizetype offset) {
        out.append(m_text.constData() + copied, offset - copied);
        copied = offset;
    };
    bool addPending = m_newKeysAt >= 0;
    if (!addPending)
        out += added;
    for (quint32 line = 0; line < m_keyLines.size(); ++line) {
        const KeyLine& kept = m_keyLines[line];
        if (addPending && m_newKeysAt <= qsizetype(kept.start)) {
            copyTo(m_newKeysAt);
            out += added;
            addPending = false;
        }
        copyTo(kept.start);
        const quint32 end = lineEnd(line);
        const QByteArrayView whole(m_text.constData() + kept.start, qsizetype(end - kept.start));
        copied = end;
        if (const auto changed = changedLines.find(line); changed != changedLines.end()) {
            if (changed->second)
                out += keyLine(keyOf(line), *changed->second);
        } else if (kept.last == line && writesAsItIs(whole.chopped(1))) {
            out += whole;
        } else if (kept.last != noLine) {
            out += keyLine(keyOf(line), valueOf(kept.last));
        }
    }
    if (addPending) {
        copyTo(m_newKeysAt);
        out += added;
    }
    copyTo(m_text.size());
    return out;
}
