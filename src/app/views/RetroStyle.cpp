#include "app/views/RetroStyle.h"

namespace RetroStyle {

QFont font(double size) {
    QFont font(QStringLiteral("VT323"));
    font.setStyleHint(QFont::Monospace);
    font.setPixelSize(qMax(1, qRound(size)));
    return font;
}

} // namespace RetroStyle
