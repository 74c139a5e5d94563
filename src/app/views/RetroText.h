#pragma once

#include "app/views/Refreshable.h"
#include "app/views/RetroStyle.h"

#include <QColor>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

class ContentView;
class QBoxLayout;

// The text line of every section: plain text in one colour (the theme colour at an opacity unless told otherwise),
// drawn with QPainter so outside text is never read as markup. Its text is fixed (setText) or read from a source at
// each refresh and each time it is drawn. On one line (the default) line feeds, tabs and other control characters
// read as blanks and what does not fit is shortened with an ellipsis; it may instead wrap onto at most a number of
// lines (or as many as the width needs), the last one shortened. A tap action runs on each click released over it.
class RetroText final : public QWidget, public Refreshable {
    Q_OBJECT
public:
    using TextSource = std::function<QString()>;
    using ColourSource = std::function<QColor()>;

    // A line whose text is read from `text`, in the theme colour at `opacity`.
    RetroText(ContentView& record, TextSource text, double fontSize, double opacity = 0.9, QWidget* parent = nullptr);
    // A line whose text is set with setText(), in the theme colour at 0.9.
    RetroText(ContentView& record, double fontSize, QWidget* parent = nullptr);

    QString text() const;
    // Replaces the text (and any source it was read from).
    void setText(const QString& text);

    // The theme colour at `opacity`, or `fixed` at that opacity when one is given.
    void setTint(double opacity, std::optional<QColor> fixed = std::nullopt);
    // A colour read each time the line is drawn, in place of the tint.
    void setColourSource(ColourSource colour) { m_colourSource = std::move(colour); }
    QColor colour() const;

    void setElideMode(Qt::TextElideMode mode);
    // At most `lines` lines, wrapped at word boundaries (or anywhere in a word longer than the width); 0 for as
    // many as the width needs; 1 (the default) for one line.
    void setMaxLines(int lines);
    int maxLines() const { return m_maxLines; }

    void setTapAction(std::function<void()> action) { m_tap = std::move(action); }
    // The lines drawn at a width (the current one by default), each already shortened where it must be.
    QStringList shownLines(int width = -1) const;
    // What is drawn at the current width, lines joined by line feeds.
    QString drawnText() const { return shownLines().join(QLatin1Char('\n')); }

    // The text with its line feeds, tabs, other control characters and line or paragraph separators as blanks.
    static QString onOneLine(QString text);
    // How a text in `font` is laid out at `width`: on one line (`maxLines` 1) or wrapped at word boundaries (or
    // anywhere in a word longer than the width), keeping its line feeds, onto at most `maxLines` lines (0: as many
    // as the width needs); the last line room allows is shortened with `elide`.
    static QStringList laidOut(const QString& text, const QFont& font, qreal width, int maxLines,
                               Qt::TextElideMode elide = Qt::ElideRight);

    void refresh() override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return m_maxLines != 1; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    // Takes a new text; true when it differs from the one shown.
    bool take(QString text);

    ContentView& m_record;
    TextSource m_source;
    ColourSource m_colourSource;
    std::function<void()> m_tap;
    double m_opacity;
    std::optional<QColor> m_fixedColour;
    Qt::TextElideMode m_elide = Qt::ElideRight;
    int m_maxLines = 1;
    QString m_text;
    QString m_oneLine;    // the text on one line: line breaks, tabs and control characters as blanks
    QColor m_drawnColour; // what the colour source gave at the last refresh
    // The lines of the last width asked, kept: a wrapped text is laid out again only when its text or width
    // changes.
    mutable int m_linesWidth = -1;
    mutable QStringList m_lines;
};

// How every line joins the views: a line made under the widget of `stack` (a column or a row already in its widget)
// and added at its end, its text read from `text` now and at each refresh (a fixed text is a source that returns
// it). The caller names it, shortens it otherwise or places it in its row as it needs.
RetroText* addLine(QBoxLayout* stack, ContentView& record, RetroText::TextSource text,
                   double fontSize = RetroStyle::windowFontSize, double opacity = 0.9);
