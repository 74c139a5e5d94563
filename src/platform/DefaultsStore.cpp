#include "platform/DefaultsStore.h"

#include <QDir>
#include <QSettings>
#include <QStandardPaths>

bool DefaultsStore::boolValue(const QString& key, bool fallback) const {
    const auto stored = value(key);
    if (!stored)
        return fallback;
    // INI files keep every value as text; accept the spellings QSettings itself writes.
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

static QString defaultSettingsPath() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/Tidewright/Tidewright.ini");
}

SettingsDefaultsStore::SettingsDefaultsStore() : SettingsDefaultsStore(defaultSettingsPath()) {}

SettingsDefaultsStore::SettingsDefaultsStore(const QString& filePath)
    : m_settings(std::make_unique<QSettings>(filePath, QSettings::IniFormat)) {}

SettingsDefaultsStore::~SettingsDefaultsStore() = default;

std::optional<QVariant> SettingsDefaultsStore::value(const QString& key) const {
    if (!m_settings->contains(key))
        return std::nullopt;
    return m_settings->value(key);
}

void SettingsDefaultsStore::setValue(const QString& key, const QVariant& value) {
    m_settings->setValue(key, value);
    m_settings->sync();
}

void SettingsDefaultsStore::remove(const QString& key) {
    m_settings->remove(key);
    m_settings->sync();
}
