#pragma once

#include <QString>

namespace ByteCountFormat {
// A byte count as the system writes file sizes, in French: decimal units (1 Ko = 1000 octets), whole kilo-octets,
// one decimal for mega-octets and two from giga-octets up, without trailing zeros; zero reads "Zéro Ko".
QString file(qint64 bytes);
QString file(quint64 bytes);
} // namespace ByteCountFormat
