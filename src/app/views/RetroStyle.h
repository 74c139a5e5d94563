#pragma once

#include <QColor>
#include <QFont>
#include <QPen>

class QWidget;

// Sizes in the program's design are in layout points; one point is one device-independent pixel here.
namespace RetroStyle {
inline constexpr double windowFontSize = 18.2;

QFont font(double size = windowFontSize);
inline QColor withOpacity(QColor color, double opacity) {
    color.setAlphaF(float(color.alphaF() * opacity));
    return color;
}
// A square-cornered pen for frames and outlines.
inline QPen outline(const QColor& colour, double width) {
    QPen pen(colour);
    pen.setWidthF(width);
    pen.setJoinStyle(Qt::MiterJoin);
    return pen;
}
// The red of warnings, of destructive buttons and of names being shredded.
inline QColor alert() {
    return QColor(255, 69, 58);
}
// Text, placeholder and selection of a Qt-drawn text control in the theme colours, on black.
void tintTextControl(QWidget& control, const QColor& accent);
} // namespace RetroStyle
