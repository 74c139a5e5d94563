#include "app/views/RetroStyle.h"

#include <QPalette>
#include <QWidget>

namespace RetroStyle {

QFont font(double size) {
    QFont font(QStringLiteral("VT323"));
    font.setStyleHint(QFont::Monospace);
    font.setPixelSize(qMax(1, qRound(size)));
    return font;
}

void tintTextControl(QWidget& control, const QColor& accent) {
    QPalette colours = control.palette();
    colours.setColor(QPalette::Base, Qt::black);
    colours.setColor(QPalette::Text, withOpacity(accent, 0.95));
    colours.setColor(QPalette::PlaceholderText, withOpacity(accent, 0.45));
    colours.setColor(QPalette::Highlight, withOpacity(accent, 0.6));
    colours.setColor(QPalette::HighlightedText, Qt::black);
    control.setPalette(colours);
}

} // namespace RetroStyle
