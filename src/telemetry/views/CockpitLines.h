#pragma once

#include "app/views/Refreshable.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class CockpitColours;

// One piece of a cockpit line: a text, or a filled circle when `dot` is set.
struct CockpitSpan {
    QString text;
    double size = 15.4;
    QColor colour;
    double dot = 0;             // diameter of a circle drawn in place of text
    std::optional<QColor> glow; // a halo around the text or the circle
    double minWidth = 0;        // a label column: the span takes at least this width
    bool operator==(const CockpitSpan&) const = default;
};

// A horizontal run of spans. The last span takes the width left: cut with the elide mode, or wrapped onto at most
// `maxLines`, the last of them cut.
struct CockpitLine {
    QList<CockpitSpan> spans;
    double spacing = 6;
    int maxLines = 1;
    Qt::TextElideMode elide = Qt::ElideRight;
    bool lastAtRight = false; // a spacer stands before the last span
    bool operator==(const CockpitLine&) const = default;
};

// A stack of cockpit lines, built afresh from the record each time it is drawn; its section refreshes it after a
// change to what the source reads. Outside texts are drawn with QPainter, so they are never read as markup; their
// text is laid out as the kit's text line lays it out (line breaks, tabs and other control characters in a one-line
// span read as blanks).
class CockpitLines final : public QWidget, public Refreshable {
    Q_OBJECT
public:
    using Source = std::function<QList<CockpitLine>()>;
    CockpitLines(Source source, double spacing, QWidget* parent = nullptr);

    QList<CockpitLine> lines() const { return m_source(); }
    // The texts as shown, one string per line (spans joined by a blank): for tests.
    QStringList shownTexts() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

    // Re-reads the record: the height may have changed with the number of lines.
    void refresh() override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    double lineHeight(const CockpitLine& line, double width) const;
    double paintLine(QPainter& painter, const CockpitLine& line, double top, double width) const;

    Source m_source;
    double m_spacing;
    QList<CockpitLine> m_measured; // the lines as the last refresh measured them
};

namespace CockpitSpans {
CockpitSpan text(const QString& text, double size, const QColor& colour);
CockpitSpan dot(double diameter, const QColor& colour, std::optional<QColor> glow = std::nullopt);
// A status lamp: a circle of 8 lit in the colour (with a halo) or dim at 0.18, and its label.
CockpitLine lamp(const CockpitColours& colours, const QString& label, bool active, const QColor& colour);
} // namespace CockpitSpans
