/*
 * Resolves fixture paths under a root set at compile time and reads them as UTF-8, empty when
 * unopenable.
 */
#pragma once

#include <QFile>
#include <QString>

inline QString fixturePath(const QString& relative) {
    return QStringLiteral(TIDEWRIGHT_FIXTURES) + QLatin1Char('/') + relative;
}

inline QString readFixture(const QString& relative) {
    QFile file(fixturePath(relative));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}
