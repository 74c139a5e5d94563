#pragma once

#include "app/StateArea.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class ContentView;
class MatrixGlyphRainPanel;

// A layer over the whole of its parent that follows the parent's size; it takes no keyboard focus.
class FullWindowLayer : public QWidget {
    Q_OBJECT
public:
    FullWindowLayer(ContentView& record, QWidget* parent);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Shows the layer while `shown` holds, read again after each change of `areas`; a layer's own constructor calls
    // it once. A layer that comes to show comes forward, and a shown one follows the record.
    void showWhile(std::function<bool()> shown, StateAreas areas);
    virtual void comeForward() = 0;
    virtual void follow() = 0;

    ContentView& m_record;

private:
    void refresh();
};

// The format prank's red flashing layer with its countdown, then the reveal.
class FormatPanicOverlay final : public FullWindowLayer {
    Q_OBJECT
public:
    FormatPanicOverlay(ContentView& record, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // Comes over the other layers when it shows, under the glyph rain.
    void comeForward() override;
    void follow() override { update(); }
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
    // Comes over every other layer when it shows, and gives the keyboard to the command field.
    void comeForward() override;
    // Takes the activity lines, the history and the theme into the rain.
    void follow() override;
    void placeBanner();

    MatrixGlyphRainPanel* m_panel;
    QWidget* m_banner;
    QPointer<QWidget> m_focusTarget;
};
