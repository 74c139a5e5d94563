#pragma once

#include <QColor>
#include <QRectF>

class QPainter;

// A 3.5-inch floppy disk drawn into the given area: body, shutter row and label.
namespace FloppyDiskIcon {

struct Geometry {
    QRectF body;
    double cornerRadius = 0;
    QRectF shutterPlate;
    QRectF shutterWindow;
    QRectF label;
    QRectF writingLine;
};

Geometry layout(const QRectF& area);
void paint(QPainter& painter, const QRectF& area, const QColor& accent);

} // namespace FloppyDiskIcon
