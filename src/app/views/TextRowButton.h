#pragma once

#include <QAbstractButton>

#include <functional>

// A plain button whose label is a row of texts followed by a flexible space, so it spans the width it is given;
// optionally padded and framed. The texts are read each time the button is drawn and are never read as markup.
class TextRowButton final : public QAbstractButton {
    Q_OBJECT
public:
    using Texts = std::function<QStringList()>;
    using Colour = std::function<QColor()>;

    TextRowButton(Texts texts, double fontSize, Colour textColour, QWidget* parent = nullptr);

    void setPadding(int horizontal, int vertical);
    void setBorder(Colour colour, double width);

    QStringList texts() const { return m_texts(); }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    static constexpr int textSpacing = 8;

    Texts m_texts;
    Colour m_textColour;
    Colour m_borderColour;
    double m_borderWidth = 0;
    int m_paddingX = 0;
    int m_paddingY = 0;
};
