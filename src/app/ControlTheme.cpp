#include "app/ControlTheme.h"

#include "app/RawValues.h"

namespace ControlThemes {

QString rawValue(ControlTheme theme) {
    switch (theme) {
    case ControlTheme::green:
        return QStringLiteral("green");
    case ControlTheme::yellow:
        return QStringLiteral("yellow");
    case ControlTheme::blue:
        return QStringLiteral("blue");
    case ControlTheme::red:
        return QStringLiteral("red");
    case ControlTheme::orange:
        return QStringLiteral("orange");
    case ControlTheme::cyan:
        return QStringLiteral("cyan");
    case ControlTheme::white:
        return QStringLiteral("white");
    case ControlTheme::gray:
        return QStringLiteral("gray");
    }
    return {};
}

std::optional<ControlTheme> fromRawValue(const QString& raw) {
    return caseForRawValue(all, raw, rawValue);
}

QColor color(ControlTheme theme) {
    switch (theme) {
    case ControlTheme::green:
        return QColor::fromRgbF(0.40f, 1.00f, 0.55f);
    case ControlTheme::yellow:
        return QColor::fromRgbF(1.00f, 0.92f, 0.35f);
    case ControlTheme::blue:
        return QColor::fromRgbF(0.45f, 0.75f, 1.00f);
    case ControlTheme::red:
        return QColor::fromRgbF(1.00f, 0.40f, 0.40f);
    case ControlTheme::orange:
        return QColor::fromRgbF(1.00f, 0.64f, 0.28f);
    case ControlTheme::cyan:
        return QColor::fromRgbF(0.45f, 1.00f, 0.95f);
    case ControlTheme::white:
        return QColor::fromRgbF(0.95f, 0.95f, 0.95f);
    case ControlTheme::gray:
        return QColor::fromRgbF(0.68f, 0.68f, 0.68f);
    }
    return {};
}

QColor accentFor(const QString& storedRaw) {
    return color(fromRawValue(storedRaw).value_or(ControlTheme::green));
}

} // namespace ControlThemes

QColor colorFromHex(const QString& text) {
    // Trim everything that is not a letter, mark or digit from both ends ("#", blanks).
    qsizetype begin = 0;
    qsizetype end = text.size();
    auto keeps = [](QChar c) { return c.isLetterOrNumber() || c.isMark(); };
    while (begin < end && !keeps(text.at(begin)))
        ++begin;
    while (end > begin && !keeps(text.at(end - 1)))
        --end;
    QStringView digits = QStringView(text).mid(begin, end - begin);
    if (digits.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        digits = digits.mid(2);

    quint64 value = 0;
    for (QChar c : digits) {
        const int digit = QStringLiteral("0123456789abcdef").indexOf(c.toLower());
        if (digit < 0)
            break;
        value = (value << 4) | quint64(digit);
    }
    return QColor::fromRgbF(float((value >> 16) & 0xff) / 255.0f, float((value >> 8) & 0xff) / 255.0f,
                            float(value & 0xff) / 255.0f);
}
