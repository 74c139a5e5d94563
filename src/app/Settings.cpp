#include "app/Settings.h"

#include "platform/DefaultsStore.h"

#include <algorithm>

namespace Settings {

namespace {
QString keyOf(const char* key) {
    return QString::fromLatin1(key);
}
} // namespace

bool read(const DefaultsStore& store, const BoolSetting& setting) {
    return store.boolValue(keyOf(setting.key), setting.fallback);
}

qint64 read(const DefaultsStore& store, const IntegerSetting& setting) {
    return std::clamp(store.integerValue(keyOf(setting.key), setting.fallback), setting.minimum, setting.maximum);
}

QString read(const DefaultsStore& store, const TextSetting& setting) {
    const QString fallback = QString::fromUtf8(setting.fallback);
    const QString stored = store.stringValue(keyOf(setting.key), fallback);
    return fits(setting, stored) ? stored : fallback;
}

void write(DefaultsStore& store, const BoolSetting& setting, bool value) {
    store.setValue(keyOf(setting.key), value);
}

void write(DefaultsStore& store, const IntegerSetting& setting, qint64 value) {
    store.setValue(keyOf(setting.key), std::clamp(value, setting.minimum, setting.maximum));
}

bool fits(const TextSetting& setting, const QString& value) {
    return setting.maximumLength == 0 || value.size() <= setting.maximumLength;
}

bool write(DefaultsStore& store, const TextSetting& setting, const QString& value) {
    if (!fits(setting, value))
        return false;
    store.setValue(keyOf(setting.key), value);
    return true;
}

} // namespace Settings
