#pragma once

#include <QFontDatabase>
#include <QString>

#include <gtest/gtest.h>

// Loads the program's font for view tests that render text; the tree carries it, so a build without it is a fault
// (every text would be measured in the fallback font).
inline void loadRetroFont() {
    const QString font = QStringLiteral(":/fonts/VT323-Regular.ttf");
    ASSERT_NE(QFontDatabase::addApplicationFont(font), -1) << "the terminal font is missing from the build";
}
