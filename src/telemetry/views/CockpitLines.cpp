#include "telemetry/views/CockpitLines.h"

#include "app/views/RetroStyle.h"
#include "app/views/RetroText.h"
#include "telemetry/views/CockpitColours.h"

#include <QPainter>
#include <QResizeEvent>

#include <algorithm>
#include <cmath>

namespace {

bool isDot(const CockpitSpan& span) {
    return span.dot > 0;
}

double naturalWidth(const CockpitSpan& span) {
    const double width =
        isDot(span) ? span.dot
                    : QFontMetricsF(RetroStyle::font(span.size)).horizontalAdvance(RetroText::onOneLine(span.text));
    return std::max(width, span.minWidth);
}

double singleHeight(const CockpitSpan& span) {
    return isDot(span) ? span.dot : QFontMetricsF(RetroStyle::font(span.size)).height();
}

// The last span's text as shown in the width left to it: on one line or wrapped, the last line shortened.
QStringList lastSpanLines(const CockpitSpan& span, const CockpitLine& line, double width) {
    return RetroText::laidOut(span.text, RetroStyle::font(span.size), std::max(width, 0.0), line.maxLines, line.elide);
}

// The last span's height when it may wrap over several lines in `width`.
double wrappedHeight(const CockpitSpan& span, const CockpitLine& line, double width) {
    if (line.maxLines <= 1 || isDot(span))
        return singleHeight(span);
    const QFontMetricsF metrics(RetroStyle::font(span.size));
    return double(lastSpanLines(span, line, width).size()) * metrics.lineSpacing();
}

void drawGlowText(QPainter& painter, const QPointF& at, const QString& text, const QColor& glow) {
    QColor halo = glow;
    halo.setAlphaF(float(glow.alphaF() * 0.35));
    painter.setPen(halo);
    static const QPointF offsets[] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}, {-1, -1}, {1, 1}, {-1, 1}, {1, -1}};
    for (const QPointF& offset : offsets)
        painter.drawText(at + offset, text);
}

} // namespace

CockpitLines::CockpitLines(Source source, double spacing, QWidget* parent)
    : QWidget(parent), m_source(std::move(source)), m_spacing(spacing) {
    QSizePolicy policy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void CockpitLines::refresh() {
    // Measuring lays every text out, the dearest part of a refresh: lines that did not change keep their height.
    QList<CockpitLine> lines = m_source();
    if (lines != m_measured) {
        m_measured = std::move(lines);
        // Against the height the layout gave: a block scrolled out of view is never drawn, and asking it for a new
        // layout at each refresh would lay the whole section out again at every sampler tick.
        if (heightForWidth(width()) != height())
            updateGeometry();
    }
    update();
}

void CockpitLines::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The layout keeps the heights it was given at a few widths, and a refresh that keeps the height at the current
    // width leaves them as they were: at another width the height kept may be that of an older text. A block given
    // a height that is not its own at its new width asks to be laid out again.
    if (event->size().width() != event->oldSize().width() && heightForWidth(width()) != height())
        updateGeometry();
}

QStringList CockpitLines::shownTexts() const {
    QStringList texts;
    for (const CockpitLine& line : m_source()) {
        QStringList parts;
        for (const CockpitSpan& span : line.spans)
            if (!isDot(span))
                parts.append(span.text);
        texts.append(parts.join(QLatin1Char(' ')));
    }
    return texts;
}

double CockpitLines::lineHeight(const CockpitLine& line, double width) const {
    double height = 0;
    double x = 0;
    for (qsizetype i = 0; i < line.spans.size(); ++i) {
        const CockpitSpan& span = line.spans[i];
        if (i + 1 < line.spans.size()) {
            height = std::max(height, singleHeight(span));
            x += naturalWidth(span) + line.spacing;
        } else {
            height = std::max(height, wrappedHeight(span, line, width - x));
        }
    }
    return height;
}

int CockpitLines::heightForWidth(int width) const {
    const QList<CockpitLine> lines = m_source();
    double height = 0;
    for (const CockpitLine& line : lines)
        height += lineHeight(line, width);
    if (!lines.isEmpty())
        height += m_spacing * double(lines.size() - 1);
    return int(std::ceil(height));
}

QSize CockpitLines::sizeHint() const {
    const int width = std::max(this->width(), 120);
    return {width, heightForWidth(width)};
}

QSize CockpitLines::minimumSizeHint() const {
    return {0, heightForWidth(std::max(width(), 120))};
}

void CockpitLines::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    double top = 0;
    for (const CockpitLine& line : m_source())
        top += paintLine(painter, line, top, width()) + m_spacing;
}

double CockpitLines::paintLine(QPainter& painter, const CockpitLine& line, double top, double width) const {
    const double height = lineHeight(line, width);
    // Texts sit on one baseline; circles are centred on the first text line.
    double ascent = 0;
    double firstLine = 0;
    for (const CockpitSpan& span : line.spans) {
        if (isDot(span))
            continue;
        const QFontMetricsF metrics(RetroStyle::font(span.size));
        ascent = std::max(ascent, metrics.ascent());
        firstLine = std::max(firstLine, metrics.height());
    }
    if (firstLine == 0)
        firstLine = height;
    const double baseline = top + ascent;
    double x = 0;
    for (qsizetype i = 0; i < line.spans.size(); ++i) {
        const CockpitSpan& span = line.spans[i];
        const bool last = i + 1 == line.spans.size();
        if (isDot(span)) {
            const QPointF centre(x + span.dot / 2, top + firstLine / 2);
            painter.setPen(Qt::NoPen);
            if (span.glow) {
                QColor halo = *span.glow;
                halo.setAlphaF(float(halo.alphaF() * 0.35));
                painter.setBrush(halo);
                painter.drawEllipse(centre, span.dot / 2 + 2.5, span.dot / 2 + 2.5);
            }
            painter.setBrush(span.colour);
            painter.drawEllipse(centre, span.dot / 2, span.dot / 2);
            x += span.dot + line.spacing;
            continue;
        }
        const QFont font = RetroStyle::font(span.size);
        painter.setFont(font);
        const QFontMetricsF metrics(font);
        if (!last) {
            const QString text = RetroText::onOneLine(span.text);
            if (span.glow)
                drawGlowText(painter, QPointF(x, baseline), text, *span.glow);
            painter.setPen(span.colour);
            painter.drawText(QPointF(x, baseline), text);
            x += naturalWidth(span) + line.spacing;
            continue;
        }
        const QStringList shown = lastSpanLines(span, line, width - x);
        if (line.maxLines > 1) {
            // A span that may wrap starts at the top of the line, whatever the spans before it.
            double lineBaseline = top + metrics.ascent();
            painter.setPen(span.colour);
            for (const QString& text : shown) {
                painter.drawText(QPointF(x, lineBaseline), text);
                lineBaseline += metrics.lineSpacing();
            }
            continue;
        }
        const QString& text = shown.front();
        const double textWidth = metrics.horizontalAdvance(text);
        const double at = line.lastAtRight ? std::max(x, width - textWidth) : x;
        if (span.glow)
            drawGlowText(painter, QPointF(at, baseline), text, *span.glow);
        painter.setPen(span.colour);
        painter.drawText(QPointF(at, baseline), text);
    }
    return height;
}

namespace CockpitSpans {

CockpitSpan text(const QString& text, double size, const QColor& colour) {
    CockpitSpan span;
    span.text = text;
    span.size = size;
    span.colour = colour;
    return span;
}

CockpitSpan dot(double diameter, const QColor& colour, std::optional<QColor> glow) {
    CockpitSpan span;
    span.dot = diameter;
    span.colour = colour;
    span.glow = glow;
    return span;
}

CockpitLine lamp(const CockpitColours& colours, const QString& label, bool active, const QColor& colour) {
    CockpitLine line;
    line.spans = {dot(8, active ? colour : RetroStyle::withOpacity(colour, 0.18),
                      active ? std::optional<QColor>(colour) : std::nullopt),
                  text(label, 15.4, active ? colour : colours.theme(0.6))};
    return line;
}

} // namespace CockpitSpans
