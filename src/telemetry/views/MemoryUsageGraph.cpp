/*
 * Draws a history of samples as a curve that fills the widget whatever its width. Each paint calls
 * the two stored functions for the current samples and colour, fits the samples to the width, maps
 * them to pixels and draws them. The widget keeps no samples, so a change shows only when
 * something asks for a repaint.
 */
#include "telemetry/views/MemoryUsageGraph.h"

#include "app/views/RetroStyle.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

MemoryUsageGraph::MemoryUsageGraph(Source values, ColourSource colour, QWidget* parent)
    : QWidget(parent), m_values(std::move(values)), m_colour(std::move(colour)) {
    setFixedHeight(38);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
}

QList<double> MemoryUsageGraph::fittedSamples(const QList<double>& values, double width) {
    // At least two points, so that there is a segment to draw: a width of 120 gives 20, a width of
    // 8 gives 2.
    const qsizetype target = std::max<qsizetype>(qsizetype(std::floor(std::max(width, 0.0) / 6)), 2);
    if (values.isEmpty())
        return QList<double>(target, 0.0);
    if (values.size() >= target)
        return values.mid(values.size() - target);
    // With a target of 20 and 5 values, 15 copies of the first value come before the 5 real ones.
    QList<double> fitted(target - values.size(), values.first());
    fitted.append(values);
    return fitted;
}

QList<QPointF> MemoryUsageGraph::points(const QList<double>& samples, double width, double height) {
    QList<QPointF> result;
    result.reserve(samples.size());
    // The divisor is at least 1, so a single sample lands at x = 0 instead of dividing by zero.
    const double steps = double(std::max<qsizetype>(samples.size() - 1, 1));
    for (qsizetype i = 0; i < samples.size(); ++i) {
        const double sample = samples[i];
        // NaN is no reading: it draws at the bottom.
        const double v = std::isnan(sample) ? 0.0 : std::clamp(sample, 0.0, 1.0);
        result.append(QPointF(width * double(i) / steps, height * (1 - v)));
    }
    return result;
}

void MemoryUsageGraph::paintEvent(QPaintEvent*) {
    const double w = std::max(1, width());
    const double h = std::max(1, height());
    const QColor colour = m_colour();
    const QList<QPointF> at = points(fittedSamples(m_values(), w), w, h);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.save();
    painter.setClipRect(QRectF(0, 0, w, h));
    QPen grid(RetroStyle::withOpacity(colour, 0.35), 1.2);
    // Dash lengths count in pen widths, hence the division: 4 pixels drawn, 2 left blank.
    grid.setDashPattern({4 / 1.2, 2 / 1.2});
    painter.setPen(grid);
    for (double y : {0.0, h / 2, h})
        painter.drawLine(QPointF(0, y), QPointF(w, y));
    if (at.size() >= 2) {
        painter.setPen(QPen(colour, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.drawPolyline(at.constData(), int(at.size()));
    }
    if (!at.isEmpty()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(colour);
        painter.drawEllipse(at.last(), 3.5, 3.5);
    }
    // Ends the clip that cut the curve and the dot at the widget's edges, before the outline is
    // drawn.
    painter.restore();
    QPainterPath outline;
    outline.addRoundedRect(QRectF(0.55, 0.55, w - 1.1, h - 1.1), 2, 2);
    painter.setPen(QPen(RetroStyle::withOpacity(colour, 0.65), 1.1));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(outline);
}
