#pragma once

#include <QColor>
#include <QList>
#include <QPointF>
#include <QWidget>

#include <functional>

// A small line graph of samples in 0...1, oldest first: a dashed grid at the top, middle and bottom, the curve, and
// a dot on the newest sample at the right edge. It draws one point every 6 pixels of its width, whatever the
// length of the history.
class MemoryUsageGraph final : public QWidget {
    Q_OBJECT
public:
    using Source = std::function<QList<double>()>;
    using ColourSource = std::function<QColor()>;
    MemoryUsageGraph(Source values, ColourSource colour, QWidget* parent = nullptr);

    // The samples drawn at a width: exactly max(width / 6, 2) of them, the newest last. A short history is led by
    // copies of its first sample; an empty one is all zeros.
    static QList<double> fittedSamples(const QList<double>& values, double width);
    // Where each fitted sample lies in a w x h box: 1 on the top edge, 0 on the bottom edge, clamped between.
    static QList<QPointF> points(const QList<double>& samples, double width, double height);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Source m_values;
    ColourSource m_colour;
};
