#include "app/views/TextRowButton.h"

#include "app/views/RetroStyle.h"

#include <QPainter>

TextRowButton::TextRowButton(Texts texts, double fontSize, Colour textColour, QWidget* parent)
    : QAbstractButton(parent), m_texts(std::move(texts)), m_textColour(std::move(textColour)) {
    setFont(RetroStyle::font(fontSize));
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void TextRowButton::setPadding(int horizontal, int vertical) {
    m_paddingX = horizontal;
    m_paddingY = vertical;
    updateGeometry();
}

void TextRowButton::setBorder(Colour colour, double width) {
    m_borderColour = std::move(colour);
    m_borderWidth = width;
    update();
}

QSize TextRowButton::sizeHint() const {
    const QFontMetrics metrics(font());
    int width = 0;
    for (const QString& text : m_texts())
        width += metrics.horizontalAdvance(text) + textSpacing;
    return {width + 2 * m_paddingX, metrics.height() + 2 * m_paddingY};
}

QSize TextRowButton::minimumSizeHint() const {
    return {2 * m_paddingX, QFontMetrics(font()).height() + 2 * m_paddingY};
}

void TextRowButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (isDown())
        painter.setOpacity(0.6); // pressed, as plain buttons dim
    const QFontMetrics metrics(font());
    painter.setPen(m_textColour());
    QRect area = rect().adjusted(m_paddingX, m_paddingY, -m_paddingX, -m_paddingY);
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
