#include "app/FloppyDumpCodec.h"

#include "platform/TextBlanks.h"

#include <QStringList>

#include <nlohmann/json.hpp>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <climits>
#include <cmath>
#include <memory>

namespace FloppyDumpCodec {

namespace {

const QString headerLine = QStringLiteral("=== FLOPPY 3.5 SECTOR DUMP / CFG-V1 ===");
const QString trackLine = QStringLiteral("TRACK 00 | SIDE A | ENCODING BASE64");
const QString endLine = QStringLiteral("=== END OF DUMP ===");

using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

CipherContext newCipherContext() {
    return CipherContext(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
}

unsigned char* bytes(QByteArray& data) {
    return reinterpret_cast<unsigned char*>(data.data());
}

const unsigned char* bytes(const QByteArray& data) {
    return reinterpret_cast<const unsigned char*>(data.constData());
}

bool isBase64Character(QChar c) {
    const char16_t u = c.unicode();
    return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '+' || u == '/';
}

int base64Value(QChar c) {
    const char16_t u = c.unicode();
    if (u >= 'A' && u <= 'Z')
        return u - 'A';
    if (u >= 'a' && u <= 'z')
        return u - 'a' + 26;
    if (u >= '0' && u <= '9')
        return u - '0' + 52;
    return u == '+' ? 62 : 63;
}

// The platform's newline set: LF, VT, FF, CR, NEL, LINE SEPARATOR, PARAGRAPH SEPARATOR.
bool isLineBreak(QChar c) {
    const char16_t u = c.unicode();
    return (u >= 0x0A && u <= 0x0D) || u == 0x85 || u == 0x2028 || u == 0x2029;
}

std::optional<bool> readBool(const nlohmann::json& object, const char* key) {
    const auto it = object.find(key);
    if (it == object.end() || !it->is_boolean())
        return std::nullopt;
    return it->get<bool>();
}

std::optional<qint64> readInteger(const nlohmann::json& object, const char* key) {
    const auto it = object.find(key);
    if (it == object.end())
        return std::nullopt;
    if (it->is_number_unsigned()) {
        const auto value = it->get<std::uint64_t>();
        if (value > std::uint64_t(LLONG_MAX))
            return std::nullopt;
        return qint64(value);
    }
    if (it->is_number_integer())
        return qint64(it->get<std::int64_t>());
    if (it->is_number_float()) {
        // 120.0 is the integer 120; 120.5 or 1e30 is no integer of 64 bits.
        const double value = it->get<double>();
        if (!std::isfinite(value) || value != std::trunc(value) || value < -9.2233720368547758e18 ||
            value >= 9.2233720368547758e18)
            return std::nullopt;
        return qint64(value);
    }
    return std::nullopt;
}

std::optional<QString> readText(const nlohmann::json& object, const char* key) {
    const auto it = object.find(key);
    if (it == object.end() || !it->is_string())
        return std::nullopt;
    return QString::fromStdString(it->get<std::string>());
}

} // namespace

std::optional<QByteArray> encodePayload(const FloppySettingsPayload& payload) {
    nlohmann::ordered_json object;
    object["version"] = payload.version;
    object["theme"] = payload.theme.toStdString();
    object["launchAtLogin"] = payload.launchAtLogin;
    object["hideDockIcon"] = payload.hideDockIcon;
    object["showMenuBarIcon"] = payload.showMenuBarIcon;
    object["autoUpdateScanEnabled"] = payload.autoUpdateScanEnabled;
    object["autoUpdateScanIntervalMinutes"] = payload.autoUpdateScanIntervalMinutes;
    object["soundMuted"] = payload.soundMuted;
    object["exportedAt"] = payload.exportedAt.toStdString();
    try {
        return QByteArray::fromStdString(object.dump());
    } catch (const nlohmann::json::exception&) {
        return std::nullopt;
    }
}

std::optional<FloppySettingsPayload> decodePayload(const QByteArray& json) {
    const auto object = nlohmann::json::parse(json.begin(), json.end(), nullptr, false);
    if (!object.is_object())
        return std::nullopt;
    const auto version = readInteger(object, "version");
    const auto theme = readText(object, "theme");
    const auto launchAtLogin = readBool(object, "launchAtLogin");
    const auto hideDockIcon = readBool(object, "hideDockIcon");
    const auto showMenuBarIcon = readBool(object, "showMenuBarIcon");
    const auto autoUpdateScanEnabled = readBool(object, "autoUpdateScanEnabled");
    const auto interval = readInteger(object, "autoUpdateScanIntervalMinutes");
    const auto soundMuted = readBool(object, "soundMuted");
    const auto exportedAt = readText(object, "exportedAt");
    if (!version || !theme || !launchAtLogin || !hideDockIcon || !showMenuBarIcon || !autoUpdateScanEnabled ||
        !interval || !soundMuted || !exportedAt)
        return std::nullopt;
    return FloppySettingsPayload{*version,      *theme,           *launchAtLogin,
                                 *hideDockIcon, *showMenuBarIcon, *autoUpdateScanEnabled,
                                 *interval,     *soundMuted,      *exportedAt};
}

QString exportTimestamp(const QDateTime& time) {
    return time.toUTC().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss'Z'"));
}

std::optional<QByteArray> floppySymmetricKey(const QString& passphrase) {
    if (passphrase.toUcs4().size() != passphraseLength)
        return std::nullopt;
    const QByteArray text = passphrase.toUtf8();
    QByteArray key(32, '\0');
    unsigned int length = 0;
    if (EVP_Digest(text.constData(), std::size_t(text.size()), bytes(key), &length, EVP_sha256(), nullptr) != 1 ||
        length != 32)
        return std::nullopt;
    return key;
}

std::optional<QByteArray> encryptFloppyPayload(const QByteArray& plain, const QString& passphrase) {
    const auto key = floppySymmetricKey(passphrase);
    if (!key || plain.size() > INT_MAX - tagSize)
        return std::nullopt;
    QByteArray nonce(nonceSize, '\0');
    if (RAND_bytes(bytes(nonce), int(nonceSize)) != 1)
        return std::nullopt;
    const CipherContext context = newCipherContext();
    QByteArray cipher(plain.size(), '\0');
    QByteArray tag(tagSize, '\0');
    int written = 0;
    int finalWritten = 0;
    if (!context || EVP_EncryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1 ||
        EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_IVLEN, int(nonceSize), nullptr) != 1 ||
        EVP_EncryptInit_ex(context.get(), nullptr, nullptr, bytes(*key), bytes(nonce)) != 1 ||
        EVP_EncryptUpdate(context.get(), bytes(cipher), &written, bytes(plain), int(plain.size())) != 1 ||
        EVP_EncryptFinal_ex(context.get(), bytes(cipher) + written, &finalWritten) != 1 ||
        EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_GET_TAG, int(tagSize), tag.data()) != 1)
        return std::nullopt;
    return nonce + cipher + tag;
}

std::optional<QByteArray> decryptFloppyPayload(const QByteArray& sealed, const QString& passphrase) {
    if (sealed.size() < nonceSize + tagSize + 1 || sealed.size() > INT_MAX)
        return std::nullopt;
    const auto key = floppySymmetricKey(passphrase);
    if (!key)
        return std::nullopt;
    const QByteArray nonce = sealed.first(nonceSize);
    const QByteArray cipher = sealed.sliced(nonceSize, sealed.size() - nonceSize - tagSize);
    QByteArray tag = sealed.last(tagSize);
    const CipherContext context = newCipherContext();
    QByteArray plain(cipher.size(), '\0');
    int written = 0;
    int finalWritten = 0;
    if (!context || EVP_DecryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1 ||
        EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_IVLEN, int(nonceSize), nullptr) != 1 ||
        EVP_DecryptInit_ex(context.get(), nullptr, nullptr, bytes(*key), bytes(nonce)) != 1 ||
        EVP_DecryptUpdate(context.get(), bytes(plain), &written, bytes(cipher), int(cipher.size())) != 1 ||
        EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_TAG, int(tagSize), tag.data()) != 1 ||
        EVP_DecryptFinal_ex(context.get(), bytes(plain) + written, &finalWritten) != 1)
        return std::nullopt;
    return plain;
}

QString formatFloppySectorDump(const QString& base64) {
    QStringList lines{headerLine, trackLine};
    for (qsizetype offset = 0, sector = 1; offset < base64.size(); offset += sectorWidth, ++sector) {
        lines.append(QStringLiteral("TRK00 SEC%1 %2: %3")
                         .arg(sector, 2, 10, QLatin1Char('0'))
                         .arg(QString::number(offset, 16).toUpper().rightJustified(4, QLatin1Char('0')))
                         .arg(base64.mid(offset, sectorWidth)));
    }
    lines.append(endLine);
    return lines.join(QLatin1Char('\n'));
}

QString extractFloppyBase64(const QString& pasted) {
    QString joined;
    qsizetype lineStart = 0;
    for (qsizetype i = 0; i <= pasted.size(); ++i) {
        if (i < pasted.size() && !isLineBreak(pasted[i]))
            continue;
        const QStringView line = QStringView(pasted).mid(lineStart, i - lineStart);
        lineStart = i + 1;
        const qsizetype colon = line.indexOf(u':');
        if (colon >= 0)
            joined += TextBlanks::trimBlanks(line.mid(colon + 1));
    }
    QString base64;
    for (const QChar c : joined) {
        if (isBase64Character(c) || c == u'=')
            base64 += c;
    }
    return base64;
}

std::optional<QByteArray> decodeStrictBase64(const QString& text) {
    if (text.size() % 4 != 0)
        return std::nullopt;
    qsizetype padding = 0;
    while (padding < 2 && padding < text.size() && text[text.size() - 1 - padding] == u'=')
        ++padding;
    const qsizetype dataEnd = text.size() - padding;
    for (qsizetype i = 0; i < dataEnd; ++i) {
        if (!isBase64Character(text[i]))
            return std::nullopt;
    }
    // The bits a padded group leaves unused must be zero, so each byte string has exactly one encoding.
    if (padding > 0) {
        const int lastValue = base64Value(text[dataEnd - 1]);
        if ((padding == 1 && (lastValue & 0x3) != 0) || (padding == 2 && (lastValue & 0xF) != 0))
            return std::nullopt;
    }
    return QByteArray::fromBase64(text.toLatin1());
}

std::optional<FloppySettingsPayload> readFloppyDump(const QString& pasted, const QString& passphrase) {
    const QString base64 = extractFloppyBase64(pasted);
    if (base64.isEmpty())
        return std::nullopt;
    const auto sealed = decodeStrictBase64(base64);
    if (!sealed)
        return std::nullopt;
    const auto plain = decryptFloppyPayload(*sealed, passphrase);
    if (!plain)
        return std::nullopt;
    return decodePayload(*plain);
}

} // namespace FloppyDumpCodec
