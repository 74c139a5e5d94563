#include "platform/DefaultsStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QSaveFile>
#include <QStandardPaths>

#include <map>
#include <mutex>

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

QMap<QString, QString> parse(const QString& text) {
    QMap<QString, QString> values;
    bool inGeneral = true;
    for (QStringView line : QStringView(text).split(QLatin1Char('\n'))) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        const QStringView trimmed = line.trimmed();
        if (trimmed.isEmpty() || trimmed.startsWith(QLatin1Char(';')) || trimmed.startsWith(QLatin1Char('#')))
            continue;
        if (trimmed.startsWith(QLatin1Char('['))) {
            inGeneral = trimmed == generalSection;
            continue;
        }
        const qsizetype separator = separatorIndex(line);
        if (!inGeneral || separator <= 0)
            continue;
        const QStringView rawValue = line.sliced(separator + 1);
        // Qt's typed values ("@Variant(...)", "@ByteArray(...)"): this format never writes one unescaped.
        if (rawValue.startsWith(QLatin1Char('@')))
            continue;
        const auto key = unescaped(line.first(separator));
        const auto value = unescaped(rawValue);
        if (key && value && !key->isEmpty())
            values.insert(*key, *value);
    }
    return values;
}

QByteArray serialize(const QMap<QString, QString>& values) {
    QString text = generalSection + QLatin1Char('\n');
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        text += escaped(it.key(), true) + QLatin1Char('=') + escaped(it.value(), false) + QLatin1Char('\n');
    return text.toUtf8();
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
        const auto found = m_values.constFind(key);
        if (found == m_values.cend())
            return std::nullopt;
        return *found;
    }

    void setValue(const QString& key, const QString& value) {
        const std::lock_guard guard(m_lock);
        refresh();
        m_values.insert(key, value);
        write();
    }

    void remove(const QString& key) {
        const std::lock_guard guard(m_lock);
        refresh();
        if (m_values.remove(key) > 0)
            write();
    }

private:
    void refresh() {
        const Identity now = Identity::of(m_path);
        if (m_loaded && now == m_identity)
            return;
        m_loaded = true;
        m_identity = now;
        m_values.clear();
        QFile file(m_path);
        if (now.exists && now.size <= maximumFileBytes && file.open(QIODevice::ReadOnly))
            m_values = parse(QString::fromUtf8(file.read(maximumFileBytes)));
    }

    void write() {
        QDir().mkpath(QFileInfo(m_path).path());
        QSaveFile file(m_path);
        if (file.open(QIODevice::WriteOnly)) {
            file.write(serialize(m_values));
            file.commit();
        }
        m_identity = Identity::of(m_path);
    }

    std::mutex m_lock;
    QString m_path;
    bool m_loaded = false;
    Identity m_identity;
    QMap<QString, QString> m_values;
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
