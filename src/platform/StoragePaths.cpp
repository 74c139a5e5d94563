/*
 * Converts file names between raw bytes and QString and puts them in order. Decoding takes one
 * whole valid sequence at a time, or one bad byte as one lone surrogate, and encoding turns such a
 * surrogate back into its byte. For ordering, nativeLess() compares raw bytes when both names are
 * plain; otherwise orderKey() decodes, composes and lifts the units, so that an ordinary string
 * comparison follows code points. No state is kept between calls.
 */
#include "platform/StoragePaths.h"

#include <algorithm>

namespace {

// Length of the valid UTF-8 sequence at `at`, or 0 when the bytes there are not one (overlong forms,
// surrogates and code points above U+10FFFF count as invalid).
qsizetype validSequenceLength(QByteArrayView bytes, qsizetype at, char32_t& codePoint) {
    const auto byte = [&](qsizetype i) { return static_cast<unsigned char>(bytes[i]); };
    const unsigned char lead = byte(at);
    qsizetype length = 0;
    char32_t minimum = 0;
    if (lead < 0x80) {
        codePoint = lead;
        return 1;
    }
    // Leads 0xC0 and 0xC1 could only start overlong forms, and leads above 0xF4 only values past
    // U+10FFFF, so they end at 0 like a stray continuation byte.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, codePoint = lead & 0x1F, minimum = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, codePoint = lead & 0x0F, minimum = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, codePoint = lead & 0x07, minimum = 0x10000;
    } else {
        return 0;
    }
    if (at + length > bytes.size())
        return 0;
    for (qsizetype i = 1; i < length; ++i) {
        const unsigned char next = byte(at + i);
        if ((next & 0xC0) != 0x80)
            return 0;
        codePoint = (codePoint << 6) | (next & 0x3F);
    }
    // The surrogate test also keeps escapes unambiguous: ED B2 80 would otherwise decode to
    // U+DC80, the unit that stands for a raw byte 0x80, and three bytes would come back as one.
    if (codePoint < minimum || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF))
        return 0;
    return length;
}

void appendUtf8(QByteArray& out, char32_t codePoint) {
    if (codePoint < 0x80) {
        out.append(char(codePoint));
    } else if (codePoint < 0x800) {
        out.append(char(0xC0 | (codePoint >> 6)));
        out.append(char(0x80 | (codePoint & 0x3F)));
    } else if (codePoint < 0x10000) {
        out.append(char(0xE0 | (codePoint >> 12)));
        out.append(char(0x80 | ((codePoint >> 6) & 0x3F)));
        out.append(char(0x80 | (codePoint & 0x3F)));
    } else {
        out.append(char(0xF0 | (codePoint >> 18)));
        out.append(char(0x80 | ((codePoint >> 12) & 0x3F)));
        out.append(char(0x80 | ((codePoint >> 6) & 0x3F)));
        out.append(char(0x80 | (codePoint & 0x3F)));
    }
}

constexpr char16_t escapeBase = 0xDC00;

// UTF-16 puts the surrogates (code points from U+10000) below U+E000..U+FFFF; this lifts them above, so units
// compare in code-point order.
char16_t liftedUnit(char16_t unit) {
    // The shift is one-to-one: U+E000..U+FFFF moves down to 0xD800..0xF7FF and the surrogates move
    // up to 0xF800..0xFFFF.
    if (unit < 0xD800)
        return unit;
    return unit >= 0xE000 ? char16_t(unit - 0x800) : char16_t(unit + 0x2000);
}

} // namespace

QString StoragePaths::fromNative(QByteArrayView bytes) {
    if (bytes.isValidUtf8())
        return QString::fromUtf8(bytes);
    QString text;
    text.reserve(bytes.size());
    for (qsizetype at = 0; at < bytes.size();) {
        char32_t codePoint = 0;
        const qsizetype length = validSequenceLength(bytes, at, codePoint);
        if (length == 0) {
            text.append(QChar(char16_t(escapeBase + static_cast<unsigned char>(bytes[at]))));
            // Only the bad byte is consumed, so text right after it survives: E2 41 becomes U+DCE2
            // and then "A".
            ++at;
            continue;
        }
        text.append(QString::fromUcs4(&codePoint, 1));
        at += length;
    }
    return text;
}

QByteArray StoragePaths::toNative(const QString& path) {
    QByteArray out;
    out.reserve(path.size());
    for (qsizetype i = 0; i < path.size(); ++i) {
        const char16_t unit = path[i].unicode();
        // Pairs must be tested before escapes: U+10080 is D800 DC80, and its second half alone
        // would be written as the raw byte 0x80.
        if (QChar::isHighSurrogate(unit) && i + 1 < path.size() && path[i + 1].isLowSurrogate()) {
            appendUtf8(out, QChar::surrogateToUcs4(unit, path[i + 1].unicode()));
            ++i;
        } else if (unit >= escapeBase + 0x80 && unit <= escapeBase + 0xFF) {
            out.append(char(unit - escapeBase));
        } else if (QChar::isSurrogate(unit)) {
            // fromNative() never produces these other lone surrogates; they become U+FFFD, so such
            // a path does not survive the round trip.
            appendUtf8(out, 0xFFFD);
        } else {
            appendUtf8(out, unit);
        }
    }
    return out;
}

bool StoragePaths::codePointLess(const QString& a, const QString& b) {
    const qsizetype common = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < common; ++i) {
        const char16_t x = a[i].unicode();
        const char16_t y = b[i].unicode();
        // The first differing unit decides. The strings are compared as given, without composing
        // them here.
        if (x != y)
            return liftedUnit(x) < liftedUnit(y);
    }
    return a.size() < b.size();
}

bool StoragePaths::isPlainText(std::string_view bytes) {
    for (size_t i = 0; i < bytes.size(); ++i) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        if (byte < 0x80)
            continue;
        // A two-byte sequence for U+0080..U+02FF: lead 0xC2..0xCB, then one continuation byte.
        if (byte < 0xC2 || byte > 0xCB || i + 1 >= bytes.size() ||
            (static_cast<unsigned char>(bytes[i + 1]) & 0xC0) != 0x80)
            return false;
        ++i;
    }
    return true;
}

QString StoragePaths::composed(const QString& text) {
    const bool plain = std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x300; });
    return plain ? text : text.normalized(QString::NormalizationForm_C);
}

std::u16string StoragePaths::orderKey(std::string_view bytes) {
    const QString text = composed(fromNative(QByteArrayView(bytes.data(), qsizetype(bytes.size()))));
    std::u16string key;
    key.reserve(size_t(text.size()));
    for (const QChar unit : std::as_const(text))
        key.push_back(liftedUnit(unit.unicode()));
    return key;
}

bool StoragePaths::nativeLess(std::string_view a, std::string_view b) {
    if (!isPlainText(a) || !isPlainText(b)) {
        const std::u16string keyA = orderKey(a);
        const std::u16string keyB = orderKey(b);
        // Equal keys fall through to the bytes: "é" stored as C3 A9 and as 65 CC 81 share a key,
        // and the second sorts first because 65 is below C3.
        if (keyA != keyB)
            return keyA < keyB;
    }
    return a < b;
}
