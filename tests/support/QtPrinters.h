/*
 * GoogleTest finds these PrintTo overloads by argument-dependent lookup, so they belong in the
 * same namespace as the Qt types they print.
 */
#pragma once

#include <QSize>
#include <QString>
#include <QStringList>

#include <ostream>

// Readable failure messages for Qt strings and sizes.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}
// Entries carry no quotes of their own: "a" and "b" print as [a, b].
inline void PrintTo(const QStringList& list, std::ostream* out) {
    *out << '[' << list.join(QStringLiteral(", ")).toStdString() << ']';
}
inline void PrintTo(const QSize& size, std::ostream* out) {
    *out << size.width() << 'x' << size.height();
}
