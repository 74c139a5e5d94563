#include "platform/DefaultsStore.h"

#include "platform/RegularFile.h"
#include "platform/SettingsText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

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
        return m_contents.value(key);
    }

    void setValue(const QString& key, const QString& value) {
        const std::lock_guard guard(m_lock);
        refresh();
        m_contents.setValue(key, value);
        write();
    }

    void remove(const QString& key) {
        const std::lock_guard guard(m_lock);
        refresh();
        if (m_contents.remove(key))
            write();
    }

    std::optional<QString> takeSetAsideCopy() {
        const std::lock_guard guard(m_lock);
        return std::exchange(m_setAside, std::nullopt);
    }

    std::optional<UnsavedSettings> takeUnsavedFile() {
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
        auto data = now.exists ? RegularFile::read(target.isEmpty() ? m_path : target, SettingsText::maximumBytes)
                               : std::optional<QByteArray>();
        m_unreadable = now.exists && !data;
        if (data)
            m_contents = SettingsText(std::move(*data));
    }

    void write() {
        const QByteArray text = m_contents.serialized();
        // The next start would not read a larger file and would set all of it aside: the one there is kept instead.
        const bool fits = text.size() <= SettingsText::maximumBytes;
        const bool saved = fits && (!m_unreadable || setAside()) && save(text);
        // Told once each time saving stops working, not at every change after it.
        if (!saved && m_saving)
            m_unsaved = {m_path, fits ? UnsavedSettings::Reason::inaccessible : UnsavedSettings::Reason::tooLarge};
        m_saving = saved;
    }

    bool save(const QByteArray& text) {
        QDir().mkpath(QFileInfo(m_path).path());
        QSaveFile file(m_path);
        const bool saved = file.open(QIODevice::WriteOnly) && file.write(text) >= 0 && file.commit();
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
    SettingsText m_contents;
    std::optional<QString> m_setAside;
    bool m_saving = true;
    std::optional<UnsavedSettings> m_unsaved;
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

std::optional<UnsavedSettings> SettingsDefaultsStore::takeUnsavedFile() {
    return m_file->takeUnsavedFile();
}
