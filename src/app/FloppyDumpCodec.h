#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <optional>

// The settings a floppy dump carries. The retro notifications and the chat settings are never part of it.
struct FloppySettingsPayload {
    qint64 version = 1;
    QString theme;
    bool launchAtLogin = false;
    bool hideDockIcon = false;
    bool showMenuBarIcon = true;
    bool autoUpdateScanEnabled = false;
    qint64 autoUpdateScanIntervalMinutes = 120;
    bool soundMuted = false;
    QString exportedAt;

    bool operator==(const FloppySettingsPayload&) const = default;
};

// The floppy-dump text: the payload as compact JSON, sealed with AES-256-GCM (nonce, ciphertext, tag) under the
// SHA-256 of the shared passphrase, in base64, cut into numbered 48-character sector lines between a header and an
// end line. Pure functions of their inputs; a passphrase that is not exactly 32 characters long opens and seals
// nothing.
namespace FloppyDumpCodec {

inline constexpr qsizetype passphraseLength = 32;
inline constexpr qsizetype sectorWidth = 48;
inline constexpr qsizetype nonceSize = 12;
inline constexpr qsizetype tagSize = 16;

// Empty when the text cannot be written as JSON (it never happens with texts that came from QString).
std::optional<QByteArray> encodePayload(const FloppySettingsPayload& payload);
// Every key required with exactly its type: a boolean is no number, an integer must be integral and fit in 64 bits.
// Other keys are ignored.
std::optional<FloppySettingsPayload> decodePayload(const QByteArray& json);
// "2026-03-05T14:07:09Z": UTC to the whole second.
QString exportTimestamp(const QDateTime& time);

std::optional<QByteArray> floppySymmetricKey(const QString& passphrase);
std::optional<QByteArray> encryptFloppyPayload(const QByteArray& plain, const QString& passphrase);
// Empty for fewer than 29 bytes, a tag that does not authenticate, or another passphrase.
std::optional<QByteArray> decryptFloppyPayload(const QByteArray& sealed, const QString& passphrase);

QString formatFloppySectorDump(const QString& base64);
// The base64 text behind the first colon of every line, joined, with every character outside the base64
// alphabet dropped; lines without a colon add nothing.
QString extractFloppyBase64(const QString& pasted);
// Padded base64 only: the alphabet, a length that is a multiple of 4, "=" only at the end, unused bits zero.
std::optional<QByteArray> decodeStrictBase64(const QString& text);

// The whole way from pasted text to settings; empty on any failure.
std::optional<FloppySettingsPayload> readFloppyDump(const QString& pasted, const QString& passphrase);

} // namespace FloppyDumpCodec
