/*
 * Settings pass through the stages of the dump format one at a time and then all together: payload
 * to JSON, JSON to sealed bytes, bytes to base64, base64 to numbered sector lines, and back. The
 * stages report failure as an empty optional, except extraction, which returns whatever text it
 * could gather and leaves the judging to the strict base64 step after it. The tables of cases fix
 * where the boundary between accepted and refused input lies. The helpers at the top build a valid
 * dump that the tests then damage in one place at a time.
 */
#include "app/FloppyDumpCodec.h"

#include <QStringList>
#include <QTimeZone>

#include <gtest/gtest.h>

using namespace FloppyDumpCodec;

namespace {

// Exactly 32 characters, the one length from which a key is made.
const QString passphrase = QStringLiteral("0123456789abcdef0123456789ABCDEF");

// Sets just the two texts; the other fields keep the payload's own initial values, which the first
// test spells out as JSON.
FloppySettingsPayload defaults() {
    FloppySettingsPayload payload;
    payload.theme = QStringLiteral("green");
    payload.exportedAt = QStringLiteral("2026-03-05T14:07:09Z");
    return payload;
}

QString base64Of(const QByteArray& bytes) {
    return QString::fromLatin1(bytes.toBase64());
}

// A failed sealing is recorded by EXPECT, since ASSERT cannot be used in a function that returns a
// value. The helper then goes on with empty bytes, which give a dump without sector lines.
QString sealedDump(const QByteArray& json, const QString& key = passphrase) {
    const auto sealed = encryptFloppyPayload(json, key);
    EXPECT_TRUE(sealed.has_value());
    return formatFloppySectorDump(base64Of(sealed.value_or(QByteArray())));
}

} // namespace

TEST(FloppyDumpCodec, DefaultSettingsMakeTheDocumentedSizesAndComeBackWhole) {
    const auto json = encodePayload(defaults());
    ASSERT_TRUE(json);
    // The comparison is byte for byte, so the order of the keys and the absence of spaces are part
    // of the format. A reordered or newly added key fails here and also changes the size below.
    EXPECT_EQ(*json, QByteArray(R"({"version":1,"theme":"green","launchAtLogin":false,"hideDockIcon":false,)"
                                R"("showMenuBarIcon":true,"autoUpdateScanEnabled":false,)"
                                R"("autoUpdateScanIntervalMinutes":120,"soundMuted":false,)"
                                R"("exportedAt":"2026-03-05T14:07:09Z"})"));
    EXPECT_EQ(json->size(), 216);

    const QString dump = sealedDump(*json);
    const QStringList lines = dump.split(QLatin1Char('\n'));
    // 216 bytes of JSON gain 12 + 16 bytes when sealed, which makes 244. In base64 that is 328
    // characters, or seven sectors of at most 48, and two header lines and one footer bring the
    // total to 10. The seventh sector starts at character 6 * 48 = 288, written 0120 in
    // hexadecimal.
    ASSERT_EQ(lines.size(), 10);
    EXPECT_EQ(lines.first(), QStringLiteral("=== FLOPPY 3.5 SECTOR DUMP / CFG-V1 ==="));
    EXPECT_EQ(lines[1], QStringLiteral("TRACK 00 | SIDE A | ENCODING BASE64"));
    EXPECT_TRUE(lines[2].startsWith(QStringLiteral("TRK00 SEC01 0000: ")));
    EXPECT_TRUE(lines[8].startsWith(QStringLiteral("TRK00 SEC07 0120: ")));
    EXPECT_EQ(lines.last(), QStringLiteral("=== END OF DUMP ==="));
    EXPECT_FALSE(dump.endsWith(QLatin1Char('\n')));

    EXPECT_EQ(readFloppyDump(dump, passphrase), defaults());
    // A fresh nonce every time: the same settings never give the same text twice.
    EXPECT_NE(sealedDump(*json), dump);
}

TEST(FloppyDumpCodec, SectorLinesCountCharactersOfTheBase64Text) {
    // Offsets and chunk lengths count base64 characters, not decoded bytes. 100 characters split
    // into 48, 48 and 4, starting at 0, 48 and 96, which print as 0000, 0030 and 0060.
    const struct {
        qsizetype length;
        QStringList expectedPrefixes; // sector prefix and chunk length of each sector line
        QList<qsizetype> chunkLengths;
    } cases[] = {
        {0, {}, {}},
        {4, {"TRK00 SEC01 0000: "}, {4}},
        {96, {"TRK00 SEC01 0000: ", "TRK00 SEC02 0030: "}, {48, 48}},
        {100, {"TRK00 SEC01 0000: ", "TRK00 SEC02 0030: ", "TRK00 SEC03 0060: "}, {48, 48, 4}},
    };
    for (const auto& c : cases) {
        const QStringList lines = formatFloppySectorDump(QString(c.length, QLatin1Char('A'))).split(QLatin1Char('\n'));
        // The 3 is the two header lines and the footer, which are there even when the text is
        // empty.
        ASSERT_EQ(lines.size(), 3 + c.expectedPrefixes.size()) << c.length;
        for (qsizetype i = 0; i < c.expectedPrefixes.size(); ++i) {
            EXPECT_TRUE(lines[2 + i].startsWith(c.expectedPrefixes[i])) << lines[2 + i].toStdString();
            EXPECT_EQ(lines[2 + i].size() - c.expectedPrefixes[i].size(), c.chunkLengths[i]);
        }
    }
    // Numbers grow past their minimum widths.
    const QStringList long_ = formatFloppySectorDump(QString(48 * 1400, QLatin1Char('A'))).split(QLatin1Char('\n'));
    // Sector numbers are decimal and start at 1, offsets are hexadecimal and start at 0. The tenth
    // sector therefore starts at 9 * 48 = 432, which is 01B0.
    EXPECT_TRUE(long_[2 + 9].startsWith(QStringLiteral("TRK00 SEC10 01B0: ")));
    EXPECT_TRUE(long_[2 + 10].startsWith(QStringLiteral("TRK00 SEC11 01E0: ")));
    EXPECT_TRUE(long_[2 + 99].startsWith(QStringLiteral("TRK00 SEC100 1290: ")));
    EXPECT_TRUE(long_[2 + 1365].startsWith(QStringLiteral("TRK00 SEC1366 FFF0: ")));
    // 1366 * 48 = 65568 needs a fifth hexadecimal digit. The field widens instead of wrapping
    // round or being cut.
    EXPECT_TRUE(long_[2 + 1366].startsWith(QStringLiteral("TRK00 SEC1367 10020: ")));
}

TEST(FloppyDumpCodec, ExtractionTakesWhatFollowsTheFirstColonOfEachLine) {
    const QString b = QStringLiteral("QUJD") + QString(60, QLatin1Char('x')) + QStringLiteral("+/==");
    const QString dump = formatFloppySectorDump(b);
    // Lines without a colon, such as the header, the footer and a remark, add nothing. After the
    // first colon, characters outside the base64 alphabet are dropped, so a second colon vanishes
    // and "ab:cd" gives "abcd". A remark that does hold a colon adds its letters to the result,
    // and the later stages have to refuse it. U+2028 must end a line just as a newline does, or
    // the sector prefixes would be read as data.
    const struct {
        QString pasted;
        QString expected;
    } cases[] = {
        {dump, b},
        {QStringLiteral("mon dump du lundi\n") + dump + QStringLiteral("\nfin, sans deux-points"), b},
        {QString(dump).replace(QLatin1Char('\n'), QStringLiteral("\r\n")), b},
        {QString(dump).replace(QLatin1Char('\n'), QChar(0x2028)), b},
        {base64Of("bare base64 without any colon"), QString()},
        {QStringLiteral("note: abc def"), QStringLiteral("abcdef")},
        {QStringLiteral("x: ab:cd"), QStringLiteral("abcd")},
        {QStringLiteral("a:\t\u00a0QUJD\u2003 \nb:   \nc: é-ü_QQ=="), QStringLiteral("QUJDQQ==")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(extractFloppyBase64(c.pasted), c.expected) << c.pasted.toStdString();
}

TEST(FloppyDumpCodec, Base64MustBeStrictlyPadded) {
    // In "QQ==" the second character stands for 16, binary 010000, whose four low bits belong to
    // no byte and are zero. "QR==" has 17 there, binary 010001, so a set bit would be lost and the
    // text is refused. An empty text is valid and decodes to no bytes.
    const struct {
        const char* text;
        bool accepted;
    } cases[] = {
        {"QUJD", true},  {"QUI=", true},  {"QQ==", true},      {"", true}, {"QUJ", false}, // length not a multiple of 4
        {"QQ=", false},  {"Q===", false}, {"QQ==QUJD", false},                             // padding only at the end
        {"QU=D", false}, {"QUJ*", false}, {"QR==", false},                                 // unused bits set
        {"QUK=", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(decodeStrictBase64(QString::fromLatin1(c.text)).has_value(), c.accepted) << c.text;
    }
    EXPECT_EQ(decodeStrictBase64(QStringLiteral("QUJD")), QByteArray("ABC"));
}

TEST(FloppyDumpCodec, SealedBytesOpenOnlyWholeAndWithTheSamePassphrase) {
    const QByteArray plain = encodePayload(defaults()).value();
    const QByteArray sealed = encryptFloppyPayload(plain, passphrase).value();
    // Sealing adds a fixed 28 bytes, 12 in front and 16 behind, and the middle is as long as the
    // plain text.
    ASSERT_EQ(sealed.size(), 12 + plain.size() + 16);
    EXPECT_EQ(decryptFloppyPayload(sealed, passphrase), plain);

    // One bit is flipped in each of the three parts: the leading 12 bytes, the first byte of the
    // middle and the last of the trailing 16. Any of them must make opening fail as a whole, not
    // return altered text.
    for (qsizetype at : {qsizetype(0), qsizetype(12), sealed.size() - 1}) {
        QByteArray flipped = sealed;
        flipped[at] = char(flipped[at] ^ 0x01);
        EXPECT_FALSE(decryptFloppyPayload(flipped, passphrase)) << at;
    }
    EXPECT_FALSE(decryptFloppyPayload(sealed, QStringLiteral("ZYXWVUTSRQPONMLKJIHGFEDCBA012345")));
    // 28 bytes are the two fixed parts with nothing between them.
    EXPECT_FALSE(decryptFloppyPayload(sealed.first(28), passphrase));

    // 29 bytes is the shortest sealed text the cipher is asked about; one plain byte seals to exactly that.
    const QByteArray shortest = encryptFloppyPayload("x", passphrase).value();
    ASSERT_EQ(shortest.size(), 29);
    EXPECT_EQ(decryptFloppyPayload(shortest, passphrase), QByteArray("x"));

    // Anything but 32 characters is no passphrase: nothing is sealed or opened with it.
    for (const QString& wrong : {QString(), passphrase.left(31), passphrase + QLatin1Char('!')}) {
        EXPECT_FALSE(floppySymmetricKey(wrong));
        EXPECT_FALSE(encryptFloppyPayload(plain, wrong));
        EXPECT_FALSE(decryptFloppyPayload(sealed, wrong));
    }
    // Characters, not bytes, are counted; the key is the digest of the UTF-8 bytes.
    const QString accented = QString(32, QChar(0x00e9));
    // 32 of these characters take 64 bytes in UTF-8, so a check on bytes would wrongly refuse this
    // passphrase.
    ASSERT_TRUE(floppySymmetricKey(accented));
    EXPECT_EQ(floppySymmetricKey(accented)->size(), 32);
    EXPECT_NE(floppySymmetricKey(accented), floppySymmetricKey(passphrase));
}

TEST(FloppyDumpCodec, PayloadKeysAreRequiredWithExactlyTheirTypes) {
    const QByteArray valid = encodePayload(defaults()).value();
    // Returns a copy of the valid JSON with one value swapped. The value is taken to end at the
    // next comma or closing brace, which holds because no default value contains either. For
    // "version" the ten-character needle is found at index 1, so the value starts at index 11 and
    // ends before 12. The key has to exist in the JSON.
    auto with = [&](const char* key, const char* value) {
        const QByteArray needle = QByteArray("\"") + key + "\":";
        const qsizetype start = valid.indexOf(needle) + needle.size();
        qsizetype end = start;
        while (end < valid.size() && valid[end] != ',' && valid[end] != '}')
            ++end;
        return QByteArray(valid).replace(start, end - start, value);
    };
    // Unknown keys are ignored and any whole version number passes. A number counts as whole by
    // its value, so 120.0 passes and 120.5 does not. 9223372036854775808 is one more than a signed
    // 64-bit integer can hold.
    const struct {
        QByteArray json;
        bool accepted;
    } cases[] = {
        {valid, true},
        {QByteArray(valid).insert(1, R"("extra":[1,{"x":null}],)"), true},
        {with("version", "7"), true},
        {with("autoUpdateScanIntervalMinutes", "120.0"), true},
        {with("autoUpdateScanIntervalMinutes", "-5"), true}, // a range is no matter of type
        {with("launchAtLogin", "0"), false},
        {with("soundMuted", "\"false\""), false},
        {with("version", "true"), false},
        {with("version", "\"1\""), false},
        {with("autoUpdateScanIntervalMinutes", "120.5"), false},
        {with("autoUpdateScanIntervalMinutes", "1e30"), false},
        {with("autoUpdateScanIntervalMinutes", "9223372036854775808"), false},
        {with("theme", "null"), false},
        {with("exportedAt", "20260305"), false},
        {QByteArray(valid).replace(R"(,"exportedAt":"2026-03-05T14:07:09Z")", ""), false},
        {"[1,2,3]", false},
        {valid.chopped(1), false},
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(decodePayload(c.json).has_value(), c.accepted) << c.json.toStdString();
    EXPECT_EQ(decodePayload(with("autoUpdateScanIntervalMinutes", "120.0"))->autoUpdateScanIntervalMinutes, 120);
    EXPECT_EQ(decodePayload(with("version", "7"))->version, 7);
}

TEST(FloppyDumpCodec, ATamperedOrForeignDumpReadsAsNothing) {
    const QString dump = sealedDump(encodePayload(defaults()).value());
    EXPECT_TRUE(readFloppyDump(dump, passphrase));

    QStringList lines = dump.split(QLatin1Char('\n'));
    QString& sector = lines[4];
    // The replacement is itself a base64 letter, so the text still decodes and it is the opening
    // of the sealed bytes that fails.
    sector[sector.size() - 5] = sector[sector.size() - 5] == QLatin1Char('A') ? QLatin1Char('B') : QLatin1Char('A');
    EXPECT_FALSE(readFloppyDump(lines.join(QLatin1Char('\n')), passphrase));

    // The colon turns the remark into data: its letters land behind the "==" that ends the 328
    // characters, and strict decoding refuses that.
    EXPECT_FALSE(readFloppyDump(dump + QStringLiteral("\nnote: ajoutée plus tard"), passphrase));
    EXPECT_FALSE(readFloppyDump(dump, QStringLiteral("ZYXWVUTSRQPONMLKJIHGFEDCBA012345")));
    EXPECT_FALSE(readFloppyDump(QString(), passphrase));
    // A sealed text that is not a payload.
    EXPECT_FALSE(readFloppyDump(sealedDump(R"({"version":1})"), passphrase));
}

TEST(FloppyDumpCodec, TimestampIsUtcToTheWholeSecond) {
    // One hour east of UTC, so 15:07:09.850 becomes 14:07:09. The 850 milliseconds are cut off,
    // not rounded up to the next second.
    const QDateTime local(QDate(2026, 3, 5), QTime(15, 7, 9, 850), QTimeZone(3600));
    EXPECT_EQ(exportTimestamp(local), QStringLiteral("2026-03-05T14:07:09Z"));
}
