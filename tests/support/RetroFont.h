#pragma once

#include <QFile>
#include <QFontDatabase>
#include <QString>

// Loads the program's font for view tests that render text, when the build carries it.
inline void loadRetroFont() {
    const QString font = QStringLiteral(":/fonts/VT323-Regular.ttf");
    if (QFile::exists(font))
        QFontDatabase::addApplicationFont(font);
}
