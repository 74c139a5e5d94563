#pragma once

#include <QColor>
#include <QRectF>

class QPainter;

// 1-point phosphor lines every 4 points with a faint glow band across the middle.
namespace RetroScanlines {
void paint(QPainter& painter, const QRectF& area, const QColor& phosphor);
}
