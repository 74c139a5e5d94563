#include "platform/ByteCountFormatter.h"

#include <QLocale>

#include <cmath>

namespace {

struct Unit {
    const char* name;
    int decimals;
};

constexpr Unit units[] = {{"Ko", 0}, {"Mo", 1}, {"Go", 2}, {"To", 2}, {"Po", 2}, {"Eo", 2}};

} // namespace

namespace ByteCountFormatter {

QString fileStyle(quint64 bytes) {
    if (bytes == 0)
        return QStringLiteral("Zéro Ko");
    if (bytes < 1000)
        return QString::number(bytes) + (bytes == 1 ? QStringLiteral(" octet") : QStringLiteral(" octets"));
    double value = double(bytes) / 1000.0;
    std::size_t unit = 0;
    while (true) {
        const double scale = std::pow(10.0, units[unit].decimals);
        const double rounded = std::round(value * scale) / scale;
        if (rounded < 1000.0 || unit + 1 == std::size(units)) {
            value = rounded;
            break;
        }
        value /= 1000.0;
        ++unit;
    }
    QString number = QLocale(QLocale::French).toString(value, 'f', units[unit].decimals);
    if (number.contains(QLatin1Char(','))) {
        while (number.endsWith(QLatin1Char('0')))
            number.chop(1);
        if (number.endsWith(QLatin1Char(',')))
            number.chop(1);
    }
    return number + QLatin1Char(' ') + QLatin1String(units[unit].name);
}

} // namespace ByteCountFormatter
