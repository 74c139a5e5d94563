#include "apps/views/TextModeLine.h"

#include "app/ContentView.h"
#include "app/views/RetroStyle.h"

#include <QPainter>

#include <cmath>

namespace {

// Names and paths may hold line feeds, tabs or other control characters: one line, each of them a blank.
QString onOneLine(QString text) {
    for (QChar& character : text) {
        const QChar::Category category = character.category();
        if (category == QChar::Other_Control || category == QChar::Separator_Line ||
            category == QChar::Separator_Paragraph)
            character = QLatin1Char(' ');
    }
    return text;
}

} // namespace

TextModeLine::TextModeLine(ContentView& record, TextSource text, double fontSize, double opacity, QWidget* parent)
    : QWidget(parent), m_record(record), m_source(std::move(text)), m_opacity(opacity) {
    setFont(RetroStyle::font(fontSize));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    m_text = m_source();
    m_oneLine = onOneLine(m_text);
}

void TextModeLine::setShownWhen(Condition condition) {
    m_shownWhen = std::move(condition);
    setVisible(m_shownWhen());
}

QColor TextModeLine::colour() const {
    return m_colour ? m_colour() : RetroStyle::withOpacity(m_record.themeColor(), m_opacity);
}

void TextModeLine::refresh() {
    if (m_shownWhen) {
        const bool shown = m_shownWhen();
        if (shown != isVisibleTo(parentWidget()))
            setVisible(shown);
        if (!shown)
            return; // read again when it shows: a long list has many hidden lines
    }
    // Repainted only when its text or its own colour changed: a list of thousands of rows refreshes them all at
    // each change. A change of theme repaints the whole section (refreshOnAreasChanged).
    QString text = m_source();
    if (text != m_text) {
        m_text = std::move(text);
        m_oneLine = onOneLine(m_text);
        updateGeometry();
        update();
    } else if (m_colour) {
        const QColor drawn = m_colour();
        if (drawn != m_drawnColour)
            update();
        m_drawnColour = drawn;
    }
}

QSize TextModeLine::sizeHint() const {
    // Advances are fractional: rounding down would leave the text a pixel short and shorten it needlessly.
    const QFontMetricsF metrics(font());
    return {int(std::ceil(metrics.horizontalAdvance(m_oneLine))) + 1, QFontMetrics(font()).height()};
}

QSize TextModeLine::minimumSizeHint() const {
    return {0, QFontMetrics(font()).height()};
}

QString TextModeLine::drawnText() const {
    return QFontMetrics(font()).elidedText(m_oneLine, m_elide, width());
}

void TextModeLine::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(colour());
    painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, drawnText());
}
