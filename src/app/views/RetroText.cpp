#include "app/views/RetroText.h"

#include "app/ContentView.h"
#include "app/views/RetroStyle.h"

#include <QBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QTextLayout>

#include <cmath>

namespace {

bool breaksLine(QChar character) {
    const QChar::Category category = character.category();
    return category == QChar::Other_Control || category == QChar::Separator_Line ||
           category == QChar::Separator_Paragraph;
}

// A wrapped text keeps its line feeds as line breaks; other control characters read as blanks.
QString withLineBreaks(QString text) {
    for (QChar& character : text) {
        if (character == QLatin1Char('\n'))
            character = QChar::LineSeparator;
        else if (breaksLine(character) && character != QChar::LineSeparator)
            character = QLatin1Char(' ');
    }
    return text;
}

} // namespace

// Names and paths may hold line feeds, tabs or other control characters: one line, each of them a blank.
QString RetroText::onOneLine(QString text) {
    for (QChar& character : text) {
        if (breaksLine(character))
            character = QLatin1Char(' ');
    }
    return text;
}

QStringList RetroText::laidOut(const QString& text, const QFont& font, qreal width, int maxLines,
                               Qt::TextElideMode elide) {
    const QFontMetricsF metrics(font);
    if (maxLines == 1)
        return {metrics.elidedText(onOneLine(text), elide, width)};
    const QString broken = withLineBreaks(text);
    QTextLayout layout(broken, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QStringList lines;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(std::max(width, qreal(1)));
        if (maxLines > 0 && lines.size() == maxLines - 1) {
            // The last line room allows: what is left, shortened (a path cut in its middle keeps its end).
            const QString rest = onOneLine(broken.mid(line.textStart()));
            lines.append(metrics.elidedText(rest, elide, width));
            break;
        }
        QString shown = broken.mid(line.textStart(), line.textLength());
        while (!shown.isEmpty() && (shown.back().isSpace() || shown.back() == QChar::LineSeparator))
            shown.chop(1);
        lines.append(shown);
    }
    layout.endLayout();
    if (lines.isEmpty())
        lines.append(QString());
    return lines;
}

RetroText::RetroText(ContentView& record, TextSource text, double fontSize, double opacity, QWidget* parent)
    : QWidget(parent), m_record(record), m_source(std::move(text)), m_opacity(opacity) {
    setFont(RetroStyle::font(fontSize));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    if (m_source)
        take(m_source());
}

RetroText::RetroText(ContentView& record, double fontSize, QWidget* parent)
    : RetroText(record, TextSource(), fontSize, 0.9, parent) {}

QString RetroText::text() const {
    return m_text;
}

void RetroText::setText(const QString& text) {
    m_source = {};
    if (take(text)) {
        updateGeometry();
        update();
    }
}

bool RetroText::take(QString text) {
    if (text == m_text)
        return false;
    m_text = std::move(text);
    m_oneLine = onOneLine(m_text);
    m_linesWidth = -1;
    return true;
}

void RetroText::setTint(double opacity, std::optional<QColor> fixed) {
    if (opacity == m_opacity && fixed == m_fixedColour)
        return;
    m_opacity = opacity;
    m_fixedColour = fixed;
    update();
}

QColor RetroText::colour() const {
    if (m_colourSource)
        return m_colourSource();
    return RetroStyle::withOpacity(m_fixedColour.value_or(m_record.themeColor()), m_opacity);
}

void RetroText::setElideMode(Qt::TextElideMode mode) {
    m_elide = mode;
    m_linesWidth = -1;
    update();
}

void RetroText::setMaxLines(int lines) {
    m_maxLines = std::max(lines, 0);
    m_linesWidth = -1;
    QSizePolicy policy = sizePolicy();
    policy.setHeightForWidth(m_maxLines != 1);
    policy.setVerticalPolicy(m_maxLines != 1 ? QSizePolicy::Minimum : QSizePolicy::Fixed);
    setSizePolicy(policy);
    updateGeometry();
}

void RetroText::refresh() {
    // Repainted only when its text or its own colour changed: a list of thousands of rows refreshes them all at
    // each change. A change of theme repaints the whole section.
    if (m_source && take(m_source())) {
        updateGeometry();
        update();
    } else if (m_colourSource) {
        const QColor drawn = m_colourSource();
        if (drawn != m_drawnColour)
            update();
        m_drawnColour = drawn;
    }
}

QStringList RetroText::shownLines(int width) const {
    if (width < 0)
        width = this->width();
    if (width == m_linesWidth)
        return m_lines;
    m_lines = laidOut(m_text, font(), width, m_maxLines, m_elide);
    m_linesWidth = width;
    return m_lines;
}

QSize RetroText::sizeHint() const {
    // Advances are fractional: rounding down would leave the text a pixel short and shorten it needlessly.
    const QFontMetricsF metrics(font());
    const int width = int(std::ceil(metrics.horizontalAdvance(m_oneLine))) + 1;
    return {width, m_maxLines == 1 ? QFontMetrics(font()).height() : heightForWidth(width)};
}

QSize RetroText::minimumSizeHint() const {
    return {0, QFontMetrics(font()).height()};
}

int RetroText::heightForWidth(int width) const {
    const QFontMetrics metrics(font());
    const auto lines = int(shownLines(width).size());
    return metrics.height() + (lines - 1) * metrics.lineSpacing();
}

void RetroText::paintEvent(QPaintEvent*) {
    // Read again when drawn: a line repainted with its section shows the record as it is now.
    if (m_source && take(m_source()))
        updateGeometry();
    QPainter painter(this);
    painter.setPen(colour());
    const QStringList lines = shownLines();
    if (lines.size() == 1) {
        painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, lines.front());
        return;
    }
    const QFontMetrics metrics(font());
    int top = 0;
    for (const QString& line : lines) {
        painter.drawText(QRect(0, top, width(), metrics.height()),
                         Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, line);
        top += metrics.lineSpacing();
    }
}

void RetroText::mouseReleaseEvent(QMouseEvent* event) {
    if (m_tap && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        m_tap();
    QWidget::mouseReleaseEvent(event);
}

RetroText* addLine(QBoxLayout* stack, ContentView& record, RetroText::TextSource text, double fontSize,
                   double opacity) {
    auto* line = new RetroText(record, std::move(text), fontSize, opacity, stack->parentWidget());
    stack->addWidget(line);
    return line;
}
