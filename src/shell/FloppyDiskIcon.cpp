/*
 * Draws a floppy disk in one accent colour over black, fitted to the rectangle it is given.
 * layout() turns that rectangle into the parts' positions, nearly all as shares of its width and
 * height, and paint() draws them from back to front, so the body has to come first.
 */
#include "shell/FloppyDiskIcon.h"

#include "app/views/RetroStyle.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace FloppyDiskIcon {

Geometry layout(const QRectF& area) {
    const double w = area.width();
    const double h = area.height();
    Geometry g;
    g.body = area;
    g.cornerRadius = 0.14 * std::min(w, h);

    const double rowHeight = 0.28 * h;
    const double rowTop = area.top() + 0.14 * h;
    // Plate and window form one centred row of 0.78w: at a width of 100 the plate spans 11 to 67
    // and the window 67 to 89.
    const double rowWidth = 0.56 * w + 0.22 * w;
    const double rowLeft = area.left() + (w - rowWidth) / 2;
    g.shutterPlate = QRectF(rowLeft, rowTop, 0.56 * w, rowHeight);
    g.shutterWindow = QRectF(rowLeft + 0.56 * w, rowTop, 0.22 * w, rowHeight);

    // The two flexible gaps (at least 0.16h above the label, 0.08h below) share what is left equally, as
    // flexible space in a stack does, each keeping its minimum.
    const double labelHeight = 0.22 * h;
    // At a height of 100, 36 is free; half of it, 18, lies within 16 to 28, so the label runs from
    // 60 to 82.
    const double freeHeight = std::max(0.0, h - 0.14 * h - rowHeight - labelHeight);
    const double gapAbove = std::clamp(freeHeight / 2, 0.16 * h, std::max(0.16 * h, freeHeight - 0.08 * h));
    const double labelTop = rowTop + rowHeight + gapAbove;
    g.label = QRectF(area.left() + (w - 0.62 * w) / 2, labelTop, 0.62 * w, labelHeight);
    const QPointF lineCentre(g.label.center().x(), g.label.center().y() - 0.03 * h);
    // The bare 0.45 is half the fixed thickness of 0.9, whereas the line's length is a share of
    // the width.
    g.writingLine = QRectF(lineCentre.x() - 0.45 * w / 2, lineCentre.y() - 0.45, 0.45 * w, 0.9);
    return g;
}

void paint(QPainter& painter, const QRectF& area, const QColor& accent) {
    using RetroStyle::withOpacity;
    const Geometry g = layout(area);
    // Paired with restore() below, so the caller gets its pen, brush and render hints back.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    auto stroke = [&](double opacity, double width) {
        QPen pen(withOpacity(accent, opacity));
        pen.setWidthF(width);
        pen.setCapStyle(Qt::FlatCap);
        pen.setJoinStyle(Qt::MiterJoin);
        pen.setMiterLimit(10);
        return pen;
    };

    painter.setPen(stroke(0.85, 1.2));
    painter.setBrush(Qt::black);
    painter.drawRoundedRect(g.body, g.cornerRadius, g.cornerRadius);

    painter.fillRect(g.shutterPlate, withOpacity(accent, 0.78));
    painter.setPen(stroke(0.72, 0.8));
    painter.setBrush(Qt::black);
    painter.drawRect(g.shutterWindow);

    painter.setPen(stroke(0.7, 0.9));
    painter.setBrush(withOpacity(accent, 0.18));
    painter.drawRoundedRect(g.label, 2, 2);
    painter.fillRect(g.writingLine, withOpacity(accent, 0.72));
    painter.restore();
}

} // namespace FloppyDiskIcon
