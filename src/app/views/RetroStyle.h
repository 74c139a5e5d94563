#pragma once

#include <QColor>
#include <QFont>

// Sizes in the program's design are in layout points; one point is one device-independent pixel here.
namespace RetroStyle {
inline constexpr double windowFontSize = 18.2;

QFont font(double size = windowFontSize);
inline QColor withOpacity(QColor color, double opacity) {
    color.setAlphaF(float(color.alphaF() * opacity));
    return color;
}
} // namespace RetroStyle
