#pragma once

#include <QString>

// Byte counts as the user reads them, in French with decimal units: "Zéro Ko", "1 octet", "999 octets", "12 Ko",
// "1,5 Mo", "2,35 Go". Kilo-octets carry no decimal, mega-octets one and larger units two; trailing zeros go.
namespace ByteCountFormatter {
QString fileStyle(quint64 bytes);
} // namespace ByteCountFormatter
