#include "platform/DefaultsStore.h"

#include "platform/RegularFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QSaveFile>
#include <QStandardPaths>

#include <map>
#include <mutex>
#include <utility>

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

// What a file holds: the values of its "[General]" keys, and every other line as it was (comments, other sections,
// Qt's typed values, lines that are not valid UTF-8), so that rewriting the file loses none of them.
struct Contents {
    QMap<QString, QString> values;
    QList<QByteArray> keptLines;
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
    bool inGeneral = true;
    for (const QByteArray& rawLine : data.split('\n')) {
        const QByteArrayView bytes =
            rawLine.endsWith('\r') ? QByteArrayView(rawLine).chopped(1) : QByteArrayView(rawLine);
        const QString line = QString::fromUtf8(bytes);
        const QStringView trimmed = QStringView(line).trimmed();
        if (trimmed.isEmpty())
            continue;
        if (trimmed == generalSection) {
            inGeneral = true;
            continue;
        }
        if (trimmed.startsWith(QLatin1Char('[')))
            inGeneral = false;
        const bool comment = trimmed.startsWith(QLatin1Char(';')) || trimmed.startsWith(QLatin1Char('#'));
        const auto pair = inGeneral && !comment && bytes.isValidUtf8() ? keyValue(line) : std::nullopt;
        if (pair)
            contents.values.insert(pair->first, pair->second);
        else
            contents.keptLines.append(rawLine);
    }
    return contents;
}

// Our keys first, then the lines kept in their order; a kept section header brings its own lines along.
QByteArray serialize(const Contents& contents) {
    QString text = generalSection + QLatin1Char('\n');
    for (auto it = contents.values.cbegin(); it != contents.values.cend(); ++it)
        text += escaped(it.key(), true) + QLatin1Char('=') + escaped(it.value(), false) + QLatin1Char('\n');
    QByteArray out = text.toUtf8();
    for (const QByteArray& line : contents.keptLines)
        out += line + '\n';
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
        if (m_unreadable && !setAside())
            return;
        QDir().mkpath(QFileInfo(m_path).path());
        QSaveFile file(m_path);
        if (file.open(QIODevice::WriteOnly)) {
            file.write(serialize(m_contents));
            file.commit();
        }
        m_identity = Identity::of(m_path);
    }

    // A file that could not be read is never written over: it moves aside once, under a name that nothing else
    // uses; while a copy set aside earlier is still there, nothing is written and the values live in memory only.
    bool setAside() {
        const QString aside = m_path + QStringLiteral(".illisible");
        if (QFileInfo::exists(aside) || QFileInfo(aside).isSymLink() || !QFile::rename(m_path, aside))
            return false;
        m_unreadable = false;
        m_setAside = aside;
        return true;
    }

    std::mutex m_lock;
    QString m_path;
    bool m_loaded = false;
    bool m_unreadable = false;
    Identity m_identity;
    Contents m_contents;
    std::optional<QString> m_setAside;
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
