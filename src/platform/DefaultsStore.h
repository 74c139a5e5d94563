#pragma once

#include <QString>
#include <QVariant>

#include <memory>
#include <optional>

// A change that could not be saved to the settings file, and why.
struct UnsavedSettings {
    enum class Reason {
        inaccessible, // an unreadable file that could not be moved aside, a failed write
        tooLarge,     // the file would pass the size a start reads
    };
    QString file;
    Reason reason = Reason::inaccessible;

    bool operator==(const UnsavedSettings&) const = default;
};

// The user-defaults store: typed reads that fall back to the caller's default when a key is absent or holds
// something of the wrong kind (a hand-edited or corrupt file never breaks a read).
class DefaultsStore {
public:
    virtual ~DefaultsStore() = default;

    virtual std::optional<QVariant> value(const QString& key) const = 0;
    virtual void setValue(const QString& key, const QVariant& value) = 0;
    virtual void remove(const QString& key) = 0;
    // Where a settings file that could not be read was moved before a write replaced it, once: the caller logs it.
    virtual std::optional<QString> takeSetAsideCopy() { return std::nullopt; }
    // The settings file, once each time a change could not be saved to it: the values live in memory only until a
    // later change is saved, and the caller says so.
    virtual std::optional<UnsavedSettings> takeUnsavedFile() { return std::nullopt; }

    bool contains(const QString& key) const { return value(key).has_value(); }
    bool boolValue(const QString& key, bool fallback) const;
    qint64 integerValue(const QString& key, qint64 fallback) const;
    QString stringValue(const QString& key, const QString& fallback) const;
};

// A plain-text INI file under $XDG_CONFIG_HOME/Tidewright/ (or an explicit path for tests): one "key=value" line
// per key under "[General]", every value stored as text (toString()), line breaks and backslashes escaped.
// Nothing in the file is ever decoded as a typed value: Qt's "@Variant(...)" blobs, which a hostile file can nest
// deep enough to crash the decoder, read as absent. Unknown or malformed lines are ignored and kept as they are
// when the file is rewritten, each in its place and its section. Each change rewrites the file atomically; a file that
// exists but cannot be read (too large, not a regular file, a read error) is first moved aside under a free name,
// never replaced. A change that would make the file too large to be read again is not written: the file stays as it
// was. Stores of the same file in one process share what they read and write.
class SettingsDefaultsStore final : public DefaultsStore {
public:
    SettingsDefaultsStore();
    explicit SettingsDefaultsStore(const QString& filePath);
    ~SettingsDefaultsStore() override;

    // A QString, or nothing.
    std::optional<QVariant> value(const QString& key) const override;
    void setValue(const QString& key, const QVariant& value) override;
    void remove(const QString& key) override;
    std::optional<QString> takeSetAsideCopy() override;
    std::optional<UnsavedSettings> takeUnsavedFile() override;

    class File;

private:
    std::shared_ptr<File> m_file;
};
