#pragma once

#include <QLabel>

#include <functional>

// Text that wraps onto as many lines as it needs (or at most `maxLines`), in a given colour; always plain text.
class WrappedRetroText final : public QLabel {
    Q_OBJECT
public:
    using Colour = std::function<QColor()>;
    WrappedRetroText(const QString& text, double fontSize, Colour colour, QWidget* parent = nullptr);

    void setMaxLines(int lines);
    // Re-reads the colour; call it when the theme may have changed.
    void refreshColour();

private:
    Colour m_colour;
};
