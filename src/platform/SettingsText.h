#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QMap>
#include <QString>

#include <optional>
#include <vector>

// The settings file as it was read, with the changes made since. Its text is kept once, as it was, beside an index of
// the lines that carry a key, so a line that carries nothing (a blank line, a comment) costs its bytes and no more,
// and writing copies the text between the key lines. A "key=value" line of "[General]" is written again from the
// value the key holds; every other line (comments, other sections, Qt's typed values, lines that are not valid
// UTF-8) is written back as it was, in its place.
class SettingsText {
public:
    // Far above what the program stores; a larger file is not ours and is not read into memory, so a save that
    // would write one (its header and last line feed included) is not made.
    static constexpr qint64 maximumBytes = 16 * 1024 * 1024;

    SettingsText() = default;
    // At most maximumBytes.
    explicit SettingsText(QByteArray text);

    std::optional<QString> value(const QString& key) const;
    void setValue(const QString& key, const QString& value) { m_changes.insert(key, value); }
    // False when the key had no value.
    bool remove(const QString& key);
    // Every line in its place: a key line holds the key's value now (a key written twice, once; a removed key, not at
    // all) and the keys the file did not have are added to its "[General]" section.
    QByteArray serialized() const;

private:
    struct KeyLine {
        quint32 start = 0; // the line's first byte
        // On the first line of a key, the line whose value the key holds (its last); on a later line of the same
        // key, noLine: it is left out when the file is written.
        quint32 last = 0;
    };
    struct Slot {
        quint32 line; // the key's first line; noLine for a free slot
        quint32 hash;
    };
    static constexpr quint32 noLine = 0xffffffff;

    void index(quint32 start);
    quint32 lineEnd(quint32 line) const; // just past its line feed
    QByteArrayView lineText(quint32 line) const;
    // The key as UTF-8: the line's own bytes when nothing in them is escaped or beyond ASCII.
    QByteArrayView keyBytes(quint32 line, QByteArray& buffer) const;
    QString keyOf(quint32 line) const;
    QString valueOf(quint32 line) const;
    quint32 hashOf(QByteArrayView keyBytes) const;
    // The slot of the key, or the free slot where it would go; `probes` counts the slots looked at.
    size_t slotOf(QByteArrayView keyBytes, quint32 hash, int* probes = nullptr) const;
    void rebuildSlots(size_t count);
    std::optional<quint32> firstLineOf(const QString& key) const;

    QByteArray m_text; // every line ending in a line feed
    std::vector<KeyLine> m_keyLines;
    // The first line of each key, by the key's text: an open-addressed table, a few bytes a key.
    std::vector<Slot> m_slots;
    size_t m_usedSlots = 0;
    bool m_seededHash = false;
    // Where the keys the file does not have yet go: just past the last key line of its first "[General]" section,
    // else past that header. A file without one gets a header at the top (m_hasGeneral false), and the lines before
    // its first section are that header's: past their last key line, or -1 for just after the header.
    qsizetype m_newKeysAt = -1;
    bool m_hasGeneral = false;
    // What was set (a value) or removed (nothing) since the file was read.
    QMap<QString, std::optional<QString>> m_changes;
};
