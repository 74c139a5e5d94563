#pragma once

#include "app/views/Refreshable.h"

#include <QAbstractButton>

#include <functional>

class ContentView;

// The button of every section, drawn in one colour, the theme's unless told otherwise: plain (its label only),
// bordered (a framed label on a faint tint) or prominent (black label on the colour); a destructive one draws in
// red, one that cannot be pressed faded. Its label is its text(), or is read from a source at each refresh; a row
// button shows several texts side by side from the left, each elided at the edge, and spans the width it is
// given. Labels are never read as markup. It never takes the keyboard focus, so the single-key shortcuts of the
// window stay with the window.
class RetroButton final : public QAbstractButton, public Refreshable {
    Q_OBJECT
public:
    enum class Style { plain, bordered, prominent };
    using TextSource = std::function<QString()>;
    using Texts = std::function<QStringList()>;
    using Colour = std::function<QColor()>;

    // A button whose label is its text(), in the theme colour of `record`.
    RetroButton(ContentView& record, Style style, double fontSize, QWidget* parent = nullptr);
    // A button whose label is read from `label` now and at each refresh, in the theme colour of `record`.
    RetroButton(ContentView& record, TextSource label, Style style, QWidget* parent = nullptr);
    // A row of texts in `colour`, both read each time the button is drawn.
    RetroButton(Texts texts, double fontSize, Colour colour, QWidget* parent = nullptr);

    // The label shown now. (A label from a source is not the button's text: an ampersand there would make a
    // keyboard mnemonic.)
    QString label() const;
    QStringList texts() const;
    Style style() const { return m_style; }
    bool isDestructive() const { return m_destructive; }
    void setDestructive(bool destructive);
    void setFontSize(double size);
    void setPadding(int horizontal, int vertical);
    // An outline in its own colour around a row button.
    void setBorder(Colour colour, double width);

    void refresh() override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    static constexpr int textSpacing = 8;

    RetroButton(ContentView* record, Style style, double fontSize, QWidget* parent);
    QColor accent() const;
    void paintFrame(QPainter& painter, const QColor& accent, double fade);
    void paintRow(QPainter& painter, QRect area);

    ContentView* m_record = nullptr;
    Style m_style;
    TextSource m_labelSource;
    QString m_shownLabel;
    Texts m_texts;
    Colour m_colour;
    Colour m_borderColour;
    double m_borderWidth = 0;
    int m_paddingX = 0;
    int m_paddingY = 0;
    bool m_destructive = false;
};
