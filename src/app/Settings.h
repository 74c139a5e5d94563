#pragma once

#include <QString>
#include <QtGlobal>

#include <array>

class DefaultsStore;

// Every stored setting of the program in one table: its key, its type, its default and, for numbers, the range a
// read is clamped to. A read never writes the store; a key that is absent or holds something of the wrong kind
// reads as its default. Secrets are never settings: they live in the credential store.
struct BoolSetting {
    const char* key;
    bool fallback;
};

struct IntegerSetting {
    const char* key;
    qint64 fallback;
    qint64 minimum;
    qint64 maximum;
};

struct TextSetting {
    const char* key;
    const char* fallback;
    // For a text a restore or an edit can set: the longest one stored. A longer one is refused when written and reads
    // as the fallback. 0 for the texts only the program writes.
    qsizetype maximumLength = 0;
};

namespace Settings {

inline constexpr TextSetting theme{"control.theme", "green", 64};
inline constexpr TextSetting startupScanHistory{"startup.scanHistory.v1", "[]"};
inline constexpr BoolSetting launchAtLogin{"settings.launchAtLogin", false};
inline constexpr BoolSetting hideDockIcon{"settings.hideDockIcon", false};
inline constexpr BoolSetting showMenuBarIcon{"settings.showMenuBarIcon", true};
inline constexpr BoolSetting autoUpdateScanEnabled{"settings.autoUpdateScanEnabled", false};
// One week at most: a huge stored value can neither overflow the sleep nor turn the loop into back-to-back scans.
inline constexpr IntegerSetting autoUpdateScanIntervalMinutes{"settings.autoUpdateScanIntervalMinutes", 120, 1, 10080};
inline constexpr BoolSetting useChatGPTForEliza{"settings.eliza.useChatGPT", false};
inline constexpr TextSetting openAIModel{"settings.openai.model", "gpt-4o-mini", 128};
inline constexpr BoolSetting retroNotificationsEnabled{"settings.retroNotificationsEnabled", true};
inline constexpr TextSetting menuBarPendingUpdatesJSON{"menuBar.pendingUpdatesJSON", "[]"};
inline constexpr TextSetting malwareSignaturesJSON{"malware.signaturesJSON", "", 1024 * 1024};
inline constexpr BoolSetting soundMuted{"retro.soundMuted", false};
// Settings area: the donation page was opened once; the API key's older location, only read to move the key to
// the credential store and then removed.
inline constexpr BoolSetting donationLinkOpened{"support.donationLinkOpened", false};
inline constexpr TextSetting legacyOpenAIAPIKey{"settings.openai.apiKey", ""};

bool read(const DefaultsStore& store, const BoolSetting& setting);
qint64 read(const DefaultsStore& store, const IntegerSetting& setting);
QString read(const DefaultsStore& store, const TextSetting& setting);

void write(DefaultsStore& store, const BoolSetting& setting, bool value);
void write(DefaultsStore& store, const IntegerSetting& setting, qint64 value); // stored clamped to the range
bool fits(const TextSetting& setting, const QString& value);
bool write(DefaultsStore& store, const TextSetting& setting, const QString& value); // false: too long, not stored

} // namespace Settings
