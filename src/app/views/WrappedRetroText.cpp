#include "app/views/WrappedRetroText.h"

#include "app/views/RetroStyle.h"

WrappedRetroText::WrappedRetroText(const QString& text, double fontSize, Colour colour, QWidget* parent)
    : QLabel(parent), m_colour(std::move(colour)) {
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    setFont(RetroStyle::font(fontSize));
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    setText(text);
    refreshColour();
}

void WrappedRetroText::setMaxLines(int lines) {
    setMaximumHeight(lines * QFontMetrics(font()).lineSpacing());
}

void WrappedRetroText::refreshColour() {
    if (!m_colour)
        return;
    const QColor colour = m_colour();
    if (palette().color(QPalette::WindowText) == colour)
        return;
    QPalette colours = palette();
    colours.setColor(QPalette::WindowText, colour);
    setPalette(colours);
}
