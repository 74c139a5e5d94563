#include "platform/DefaultsStore.h"

#include "platform/RegularFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QSaveFile>
#include <QSet>
#include <QStandardPaths>

#include <algorithm>
#include <cerrno>
#include <map>
#include <mutex>
#include <utility>

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>

bool DefaultsStore::boolValue(const QString& key, bool fallback) const {
    const auto stored = value(key);
    if (!stored)
        return fallback;
    // Values are text; accept the spellings earlier versions of the file hold as well.
    const QString text = stored->toString().trimmed().toLower();
    if (text == QLatin1String("true") || text == QLatin1String("1"))
        return true;
    if (text == QLatin1String("false") || text == QLatin1String("0"))
        return false;
    return fallback;
}

qint64 DefaultsStore::integerValue(const QString& key, qint64 fallback) const {
    const auto stored = value(key);
    if (!stored)
        return fallback;
    bool ok = false;
    const qint64 number = stored->toString().trimmed().toLongLong(&ok);
    return ok ? number : fallback;
}

QString DefaultsStore::stringValue(const QString& key, const QString& fallback) const {
    const auto stored = value(key);
    if (!stored || !stored->canConvert<QString>())
        return fallback;
    return stored->toString();
}

namespace {

const QString generalSection = QStringLiteral("[General]");

// Far above what the program stores; a larger file is not ours and is not read into memory.
constexpr qint64 maximumFileBytes = 16 * 1024 * 1024;

// Each is a launch that found the file unreadable; past this many, something keeps breaking it and saving stops.
constexpr int maximumSetAsideCopies = 1000;

// Moves `from` to `to` unless something, a dangling link included, is already there (errno is then EEXIST).
bool moveWithoutReplacing(const QString& from, const QString& to) {
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // A file system without the flag: look first, leaving a short window in which another program could step in.
    struct stat info {};
    if (::lstat(target.constData(), &info) == 0) {
        errno = EEXIST;
        return false;
    }
    return ::rename(source.constData(), target.constData()) == 0;
}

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
        // A key must not end early at "=" nor read as a section or a comment; a value must not read as a
        // typed "@..." value.
        else if ((isKey && c == QLatin1Char('=')) ||
                 (i == 0 && isKey && (c == QLatin1Char('[') || c == QLatin1Char(';') || c == QLatin1Char('#'))) ||
                 (i == 0 && !isKey && c == QLatin1Char('@')))
            out += QLatin1Char('\\') + c;
        else
            out += c;
    }
    return out;
}

// Nothing for a dangling backslash.
std::optional<QString> unescaped(QStringView text) {
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c != QLatin1Char('\\')) {
            out += c;
            continue;
        }
        if (++i == text.size())
            return std::nullopt;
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

// The first "=" that no backslash escapes.
qsizetype separatorIndex(QStringView line) {
    for (qsizetype i = 0; i < line.size(); ++i) {
        if (line.at(i) == QLatin1Char('\\'))
            ++i;
        else if (line.at(i) == QLatin1Char('='))
            return i;
    }
    return -1;
}

// One line of a file as it was read, without its line feed. A "[General]" line this format reads carries its key and
// is written again from the value the key holds; every other line (comments, other sections, Qt's typed values,
// lines that are not valid UTF-8) is written back as it was, in its place.
struct Line {
    QByteArray bytes;
    std::optional<QString> key;
    bool opensSection = false;
    bool opensGeneral = false;
};

struct Contents {
    QMap<QString, QString> values;
    QList<Line> lines;
};

// The key and value of a "key=value" line, or nothing for a line this format does not write.
std::optional<std::pair<QString, QString>> keyValue(QStringView line) {
    const qsizetype separator = separatorIndex(line);
    if (separator <= 0)
        return std::nullopt;
    const QStringView rawValue = line.sliced(separator + 1);
    // Qt's typed values ("@Variant(...)", "@ByteArray(...)"): this format never writes one unescaped.
    if (rawValue.startsWith(QLatin1Char('@')))
        return std::nullopt;
    const auto key = unescaped(line.first(separator));
    const auto value = unescaped(rawValue);
    if (!key || !value || key->isEmpty())
        return std::nullopt;
    return std::pair{*key, *value};
}

Contents parse(const QByteArray& data) {
    Contents contents;
    QList<QByteArray> rawLines = data.split('\n');
    if (rawLines.last().isEmpty())
        rawLines.removeLast();
    bool inGeneral = true; // lines before any section header belong to it
    for (const QByteArray& rawLine : rawLines) {
        const QByteArrayView bytes =
            rawLine.endsWith('\r') ? QByteArrayView(rawLine).chopped(1) : QByteArrayView(rawLine);
        const QString line = QString::fromUtf8(bytes);
        const QStringView trimmed = QStringView(line).trimmed();
        Line kept{rawLine, std::nullopt, trimmed.startsWith(QLatin1Char('[')), trimmed == generalSection};
        if (kept.opensSection) {
            inGeneral = kept.opensGeneral;
        } else if (inGeneral && !trimmed.startsWith(QLatin1Char(';')) && !trimmed.startsWith(QLatin1Char('#')) &&
                   bytes.isValidUtf8()) {
            if (const auto pair = keyValue(line)) {
                contents.values.insert(pair->first, pair->second);
                kept.key = pair->first;
            }
        }
        contents.lines.append(std::move(kept));
    }
    return contents;
}

// The line after which the keys the file does not have yet go: the last key line of its first "[General]" section,
// else that section's header. A file without one gets a header at the top, and the lines before its first section
// are that header's: -1 stands for just after it.
qsizetype placeForNewKeys(const QList<Line>& lines) {
    const auto header = std::find_if(lines.cbegin(), lines.cend(), [](const Line& line) { return line.opensGeneral; });
    qsizetype place = header == lines.cend() ? -1 : header - lines.cbegin();
    for (qsizetype i = place + 1; i < lines.size() && !lines[i].opensSection; ++i) {
        if (lines[i].key)
            place = i;
    }
    return place;
}

QByteArray keyLine(const QString& key, const QString& value) {
    return (escaped(key, true) + QLatin1Char('=') + escaped(value, false) + QLatin1Char('\n')).toUtf8();
}

// Every line in its place: a key line holds the key's value now (a key written twice, once; a removed key, not at
// all) and the keys the file did not have are added to its "[General]" section.
QByteArray serialize(const Contents& contents) {
    QSet<QString> inFile;
    for (const Line& line : contents.lines) {
        if (line.key)
            inFile.insert(*line.key);
    }
    QByteArray added;
    for (auto it = contents.values.cbegin(); it != contents.values.cend(); ++it) {
        if (!inFile.contains(it.key()))
            added += keyLine(it.key(), it.value());
    }
    const qsizetype place = placeForNewKeys(contents.lines);
    const bool hasHeader =
        std::any_of(contents.lines.cbegin(), contents.lines.cend(), [](const Line& line) { return line.opensGeneral; });
    QByteArray out = hasHeader ? QByteArray() : generalSection.toUtf8() + '\n';
    if (place < 0)
        out += added;
    QSet<QString> written;
    for (qsizetype i = 0; i < contents.lines.size(); ++i) {
        const Line& line = contents.lines[i];
        if (!line.key) {
            out += line.bytes + '\n';
        } else if (!written.contains(*line.key) && contents.values.contains(*line.key)) {
            written.insert(*line.key);
            out += keyLine(*line.key, contents.values.value(*line.key));
        }
        if (i == place)
            out += added;
    }
    return out;
}

// What tells a file apart from the one read last: another store or process may have replaced it.
struct Identity {
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    qint64 modifiedSeconds = 0;
    qint64 modifiedNanoseconds = 0;

    bool operator==(const Identity&) const = default;

    static Identity of(const QString& path) {
        struct stat info {};
        if (::stat(QFile::encodeName(path).constData(), &info) != 0)
            return {};
        return {
            true, info.st_dev, info.st_ino, info.st_size, qint64(info.st_mtim.tv_sec), qint64(info.st_mtim.tv_nsec)};
    }
};

} // namespace

class SettingsDefaultsStore::File {
public:
    explicit File(QString path) : m_path(std::move(path)) {}

    std::optional<QString> value(const QString& key) {
        const std::lock_guard guard(m_lock);
        refresh();
        const auto found = m_contents.values.constFind(key);
        if (found == m_contents.values.cend())
            return std::nullopt;
        return *found;
    }

    void setValue(const QString& key, const QString& value) {
        const std::lock_guard guard(m_lock);
        refresh();
        m_contents.values.insert(key, value);
        write();
    }

    void remove(const QString& key) {
        const std::lock_guard guard(m_lock);
        refresh();
        if (m_contents.values.remove(key) > 0)
            write();
    }

    std::optional<QString> takeSetAsideCopy() {
        const std::lock_guard guard(m_lock);
        return std::exchange(m_setAside, std::nullopt);
    }

    std::optional<QString> takeUnsavedFile() {
        const std::lock_guard guard(m_lock);
        return std::exchange(m_unsaved, std::nullopt);
    }

private:
    void refresh() {
        const Identity now = Identity::of(m_path);
        if (m_loaded && now == m_identity)
            return;
        m_loaded = true;
        m_identity = now;
        m_contents = {};
        // A settings file kept elsewhere behind a link is read where it is; a FIFO or a device is never waited on.
        const QString target = QFileInfo(m_path).canonicalFilePath();
        const auto data = now.exists ? RegularFile::read(target.isEmpty() ? m_path : target, maximumFileBytes)
                                     : std::optional<QByteArray>();
        m_unreadable = now.exists && !data;
        if (data)
            m_contents = parse(*data);
    }

    void write() {
        const bool saved = (!m_unreadable || setAside()) && save();
        // Told once each time saving stops working, not at every change after it.
        if (!saved && m_saving)
            m_unsaved = m_path;
        m_saving = saved;
    }

    bool save() {
        QDir().mkpath(QFileInfo(m_path).path());
        QSaveFile file(m_path);
        const bool saved = file.open(QIODevice::WriteOnly) && file.write(serialize(m_contents)) >= 0 && file.commit();
        m_identity = Identity::of(m_path);
        return saved;
    }

    // A file that could not be read is never written over: it moves aside under the first free name of
    // ".illisible", ".illisible.1", ".illisible.2"..., so what earlier runs set aside stays too.
    bool setAside() {
        for (int copy = 0; copy < maximumSetAsideCopies; ++copy) {
            QString aside = m_path + QStringLiteral(".illisible");
            if (copy > 0)
                aside += QLatin1Char('.') + QString::number(copy);
            if (moveWithoutReplacing(m_path, aside)) {
                m_unreadable = false;
                m_setAside = aside;
                return true;
            }
            if (errno != EEXIST)
                return false;
        }
        return false;
    }

    std::mutex m_lock;
    QString m_path;
    bool m_loaded = false;
    bool m_unreadable = false;
    Identity m_identity;
    Contents m_contents;
    std::optional<QString> m_setAside;
    bool m_saving = true;
    std::optional<QString> m_unsaved;
};

namespace {

std::shared_ptr<SettingsDefaultsStore::File> sharedFile(const QString& path) {
    static std::mutex lock;
    static std::map<QString, std::weak_ptr<SettingsDefaultsStore::File>> files;
    const std::lock_guard guard(lock);
    const QString key = QFileInfo(path).absoluteFilePath();
    if (auto existing = files[key].lock())
        return existing;
    auto file = std::make_shared<SettingsDefaultsStore::File>(key);
    files[key] = file;
    return file;
}

QString defaultSettingsPath() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/Tidewright/Tidewright.ini");
}

} // namespace

SettingsDefaultsStore::SettingsDefaultsStore() : SettingsDefaultsStore(defaultSettingsPath()) {}

SettingsDefaultsStore::SettingsDefaultsStore(const QString& filePath) : m_file(sharedFile(filePath)) {}

SettingsDefaultsStore::~SettingsDefaultsStore() = default;

std::optional<QVariant> SettingsDefaultsStore::value(const QString& key) const {
    const auto stored = m_file->value(key);
    if (!stored)
        return std::nullopt;
    return QVariant(*stored);
}

void SettingsDefaultsStore::setValue(const QString& key, const QVariant& value) {
    m_file->setValue(key, value.toString());
}

void SettingsDefaultsStore::remove(const QString& key) {
    m_file->remove(key);
}

std::optional<QString> SettingsDefaultsStore::takeSetAsideCopy() {
    return m_file->takeSetAsideCopy();
}

std::optional<QString> SettingsDefaultsStore::takeUnsavedFile() {
    return m_file->takeUnsavedFile();
}
