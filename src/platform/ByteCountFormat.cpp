#include "platform/ByteCountFormat.h"

#include <cmath>
#include <iterator>

namespace ByteCountFormat {

namespace {

QString format(const QString& sign, quint64 magnitude) {
    if (magnitude == 0)
        return QStringLiteral("Zéro Ko");
    if (magnitude < 1000)
        return sign + QString::number(magnitude) +
               (magnitude == 1 ? QStringLiteral(" octet") : QStringLiteral(" octets"));

    static const char* const units[] = {"Ko", "Mo", "Go", "To", "Po", "Eo"};
    static const int decimals[] = {0, 1, 2, 2, 2, 2};
    constexpr int last = int(std::size(units)) - 1;
    // The unit is chosen after rounding, so 999 999 octets read "1 Mo", not "1000 Ko".
    int unit = 0;
    double value = double(magnitude) / 1000;
    double rounded = 0;
    while (true) {
        const double scale = std::pow(10.0, decimals[unit]);
        rounded = std::round(value * scale) / scale;
        if (rounded < 1000 || unit == last)
            break;
        ++unit;
        value /= 1000;
    }
    QString number = QString::number(rounded, 'f', decimals[unit]);
    if (number.contains(QLatin1Char('.'))) {
        while (number.endsWith(QLatin1Char('0')))
            number.chop(1);
        if (number.endsWith(QLatin1Char('.')))
            number.chop(1);
    }
    number.replace(QLatin1Char('.'), QLatin1Char(','));
    return sign + number + QLatin1Char(' ') + QString::fromLatin1(units[unit]);
}

} // namespace

QString file(qint64 bytes) {
    // The magnitude of the most negative count is taken in unsigned arithmetic, where it exists.
    const quint64 magnitude = bytes < 0 ? 0 - quint64(bytes) : quint64(bytes);
    return format(bytes < 0 ? QStringLiteral("-") : QString(), magnitude);
}

QString file(quint64 bytes) {
    return format(QString(), bytes);
}

} // namespace ByteCountFormat
