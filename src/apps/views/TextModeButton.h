#pragma once

#include "apps/views/Refreshable.h"

#include <QAbstractButton>

#include <functional>

class ContentView;

// A button of the text-mode sections, drawn in the theme colour: plain (its label only), bordered (a framed
// label on a faint tint) or prominent (black label on the theme colour). A destructive button draws in red.
// Its label and whether it may be pressed are read from the record at each refresh.
class TextModeButton final : public QAbstractButton, public Refreshable {
    Q_OBJECT
public:
    enum class Style { plain, bordered, prominent };
    using TextSource = std::function<QString()>;
    using Condition = std::function<bool()>;

    TextModeButton(ContentView& record, TextSource label, Style style, QWidget* parent = nullptr);

    // The label shown now. (Not the button's text: an ampersand there would make a keyboard mnemonic.)
    QString label() const { return m_shownLabel; }
    Style style() const { return m_style; }
    bool isDestructive() const { return m_destructive; }
    void setDestructive(bool destructive);
    void setEnabledWhen(Condition condition);
    void setShownWhen(Condition condition);
    void setFontSize(double size);

    void refresh() override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor accent() const;

    ContentView& m_record;
    TextSource m_label;
    QString m_shownLabel;
    Style m_style;
    bool m_destructive = false;
    Condition m_enabledWhen;
    Condition m_shownWhen;
};
