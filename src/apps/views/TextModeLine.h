#pragma once

#include "app/views/Refreshable.h"
#include "app/views/RetroStyle.h"

#include <QColor>
#include <QWidget>

#include <functional>

class ContentView;

// One line of a text-mode section: its text comes from the record, it is drawn as plain text on one line (line
// feeds and other control characters read as blanks) and shortened with an ellipsis when it does not fit.
class TextModeLine final : public QWidget, public Refreshable {
    Q_OBJECT
public:
    using TextSource = std::function<QString()>;
    using ColourSource = std::function<QColor()>;
    using Condition = std::function<bool()>;

    // Drawn in the theme colour at `opacity`.
    TextModeLine(ContentView& record, TextSource text, double fontSize, double opacity = 0.9,
                 QWidget* parent = nullptr);

    void setColourSource(ColourSource colour) { m_colour = std::move(colour); }
    void setElideMode(Qt::TextElideMode mode) { m_elide = mode; }
    // Shown only while the condition holds.
    void setShownWhen(Condition condition);

    QString text() const { return m_text; }
    // What is drawn at the current width: one line, shortened where it does not fit.
    QString drawnText() const;
    QColor colour() const;

    void refresh() override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ContentView& m_record;
    TextSource m_source;
    ColourSource m_colour;
    Condition m_shownWhen;
    double m_opacity;
    Qt::TextElideMode m_elide = Qt::ElideRight;
    QString m_text;
    QString m_oneLine;    // the text as drawn: line breaks and tabs read as blanks
    QColor m_drawnColour; // what the colour source gave at the last refresh
};

namespace TextModeColours {
// The red of warnings and of names being shredded.
inline QColor alert() {
    return RetroStyle::alert();
}
} // namespace TextModeColours
