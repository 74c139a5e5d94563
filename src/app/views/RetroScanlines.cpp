#include "app/views/RetroScanlines.h"

#include "app/views/RetroStyle.h"

#include <QLinearGradient>
#include <QPainter>

namespace RetroScanlines {

void paint(QPainter& painter, const QRectF& area, const QColor& phosphor) {
    painter.save();
    const QColor line = RetroStyle::withOpacity(phosphor, 0.08);
    for (double y = 0; y <= area.height(); y += 4)
        painter.fillRect(QRectF(area.left(), area.top() + y, area.width(), 1), line);
    QLinearGradient glow(area.topLeft(), area.bottomLeft());
    glow.setColorAt(0, Qt::transparent);
    glow.setColorAt(0.5, RetroStyle::withOpacity(phosphor, 0.05));
    glow.setColorAt(1, Qt::transparent);
    painter.fillRect(area, glow);
    painter.restore();
}

} // namespace RetroScanlines
