#include "app/views/RetroButton.h"

#include "app/ContentView.h"
#include "app/views/RetroStyle.h"

#include <QPainter>

#include <cmath>

namespace {
constexpr int framedPaddingX = 10;
constexpr int framedPaddingY = 3;
constexpr double disabledFade = 0.35;
} // namespace

RetroButton::RetroButton(ContentView* record, Style style, double fontSize, QWidget* parent)
    : QAbstractButton(parent), m_record(record), m_style(style) {
    setFont(RetroStyle::font(fontSize));
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    if (style != Style::plain) {
        m_paddingX = framedPaddingX;
        m_paddingY = framedPaddingY;
    }
}

RetroButton::RetroButton(ContentView& record, Style style, double fontSize, QWidget* parent)
    : RetroButton(&record, style, fontSize, parent) {}

RetroButton::RetroButton(ContentView& record, TextSource label, Style style, QWidget* parent)
    : RetroButton(&record, style, RetroStyle::windowFontSize, parent) {
    m_labelSource = std::move(label);
    m_shownLabel = m_labelSource();
}

RetroButton::RetroButton(Texts texts, double fontSize, Colour colour, QWidget* parent)
    : RetroButton(nullptr, Style::plain, fontSize, parent) {
    m_texts = std::move(texts);
    m_colour = std::move(colour);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QString RetroButton::label() const {
    if (m_labelSource)
        return m_shownLabel;
    return m_texts ? m_texts().join(QLatin1Char(' ')) : text();
}

QStringList RetroButton::texts() const {
    return m_texts ? m_texts() : QStringList{label()};
}

void RetroButton::setDestructive(bool destructive) {
    m_destructive = destructive;
    update();
}

void RetroButton::setFontSize(double size) {
    setFont(RetroStyle::font(size));
    updateGeometry();
}

void RetroButton::setPadding(int horizontal, int vertical) {
    m_paddingX = horizontal;
    m_paddingY = vertical;
    updateGeometry();
}

void RetroButton::setBorder(Colour colour, double width) {
    m_borderColour = std::move(colour);
    m_borderWidth = width;
    update();
}

void RetroButton::refresh() {
    // A change of theme repaints the whole section (SectionView::refresh): only a new label repaints here.
    if (!m_labelSource)
        return;
    QString label = m_labelSource();
    if (label != m_shownLabel) {
        m_shownLabel = std::move(label);
        updateGeometry();
        update();
    }
}

QSize RetroButton::sizeHint() const {
    const QFontMetrics metrics(font());
    int width = 0;
    if (m_texts) {
        for (const QString& text : m_texts())
            width += metrics.horizontalAdvance(text) + textSpacing;
    } else {
        width = int(std::ceil(QFontMetricsF(font()).horizontalAdvance(label()))) + 1;
    }
    return {width + 2 * m_paddingX, metrics.height() + 2 * m_paddingY};
}

QSize RetroButton::minimumSizeHint() const {
    if (m_texts) // a row gives way to its neighbours, eliding its texts
        return {2 * m_paddingX, QFontMetrics(font()).height() + 2 * m_paddingY};
    return sizeHint();
}

QColor RetroButton::accent() const {
    if (m_colour)
        return m_colour();
    if (m_destructive)
        return RetroStyle::alert();
    return m_record ? m_record->themeColor() : QColor(Qt::green);
}

void RetroButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRect content = rect().adjusted(m_paddingX, m_paddingY, -m_paddingX, -m_paddingY);
    if (m_texts) {
        paintRow(painter, content);
        return;
    }
    // A button that cannot be pressed is drawn faded, a pressed one a little brighter.
    const double fade = isEnabled() ? 1.0 : disabledFade;
    const QColor colour = accent();
    paintFrame(painter, colour, fade);
    if (m_style == Style::prominent)
        painter.setPen(RetroStyle::withOpacity(QColor(Qt::black), isEnabled() ? 1.0 : 0.7));
    else
        painter.setPen(RetroStyle::withOpacity(colour, 0.9 * fade));
    painter.drawText(content, Qt::AlignCenter | Qt::TextSingleLine, label());
}

void RetroButton::paintFrame(QPainter& painter, const QColor& accent, double fade) {
    if (m_style == Style::plain)
        return;
    const bool down = isDown();
    if (m_style == Style::prominent)
        painter.fillRect(rect(), RetroStyle::withOpacity(accent, (down ? 1.0 : 0.85) * fade));
    else
        painter.fillRect(rect(), RetroStyle::withOpacity(accent, (down ? 0.3 : 0.12) * fade));
    painter.setPen(RetroStyle::outline(RetroStyle::withOpacity(accent, 0.7 * fade), 1));
    painter.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
}

void RetroButton::paintRow(QPainter& painter, QRect area) {
    if (isDown())
        painter.setOpacity(0.6); // pressed, as plain buttons dim
    const QFontMetrics metrics(font());
    painter.setPen(accent());
    for (const QString& text : m_texts()) {
        const QString shown = metrics.elidedText(text, Qt::ElideRight, std::max(0, area.width()));
        painter.drawText(area, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
        area.setLeft(area.left() + metrics.horizontalAdvance(shown) + textSpacing);
    }
    if (m_borderWidth <= 0 || !m_borderColour)
        return;
    QPen border(m_borderColour());
    border.setWidthF(m_borderWidth);
    border.setCapStyle(Qt::FlatCap);
    border.setJoinStyle(Qt::MiterJoin);
    border.setMiterLimit(10);
    painter.setPen(border);
    const double inset = m_borderWidth / 2;
    painter.drawRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset));
}
