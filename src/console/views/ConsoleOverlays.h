#pragma once

#include <QPointer>
#include <QWidget>

class ContentView;
class MatrixGlyphRainPanel;

// A layer over the whole of its parent that follows the parent's size; it takes no keyboard focus.
class FullWindowLayer : public QWidget {
    Q_OBJECT
public:
    FullWindowLayer(ContentView& record, QWidget* parent);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

    ContentView& m_record;
};

// The format prank's red flashing layer with its countdown, then the reveal.
class FormatPanicOverlay final : public FullWindowLayer {
    Q_OBJECT
public:
    FormatPanicOverlay(ContentView& record, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();
    // Comes over the other layers when it shows, under the glyph rain.
    void comeForward();
};

// The glyph rain over the whole window, switched by the `matrix` command. The command field keeps the keyboard,
// so the command can always be typed again; a click on the rain hands it back to the field.
class MatrixFullscreenOverlay final : public FullWindowLayer {
    Q_OBJECT
public:
    MatrixFullscreenOverlay(ContentView& record, QWidget* focusTarget, QWidget* parent);

    MatrixGlyphRainPanel* panel() const { return m_panel; }
    static QString bannerText();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void refresh();
    // Comes over every other layer when it shows, and gives the keyboard to the command field.
    void comeForward();
    // Takes the activity lines, the history and the theme into the rain.
    void follow();
    void placeBanner();

    MatrixGlyphRainPanel* m_panel;
    QWidget* m_banner;
    QPointer<QWidget> m_focusTarget;
};
