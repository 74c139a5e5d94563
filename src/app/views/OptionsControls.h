#pragma once

#include <QWidget>

#include <functional>

class ContentView;
class QLineEdit;
class QPlainTextEdit;
class QVBoxLayout;
class RetroButton;

// The building blocks of the options section, shared by every block it stacks (self-update, donation, settings,
// floppy dump). Colours follow the theme: the section repaints them and restyles the text controls when it changes.

// A block of the options column: items stacked 6 apart, padding 10, black at 0.4 behind, border theme 0.55.
class OptionsBlockFrame final : public QWidget {
    Q_OBJECT
public:
    explicit OptionsBlockFrame(ContentView& record, QWidget* parent = nullptr);
    QVBoxLayout* items() const { return m_items; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ContentView& m_record;
    QVBoxLayout* m_items;
};

// A setting row: the mark (or the interval) and the label, at 16.8, in the section's text colour.
RetroButton* optionsRowButton(ContentView& record, std::function<QString()> mark, const QString& label,
                              std::function<void()> action, QWidget* parent = nullptr);
// A framed action button ("[>]" and its text): 16.8, padding 6 above and below and 10 at the sides, border theme 0.7.
RetroButton* optionsActionButton(ContentView& record, const QString& first, const QString& second,
                                 std::function<void()> action, QWidget* parent = nullptr);

// A multi-line plain-text editor in its frame (padding 6, black, border theme 0.45), between two heights.
class OptionsEditor final : public QWidget {
    Q_OBJECT
public:
    OptionsEditor(ContentView& record, int minimumHeight, int maximumHeight, QWidget* parent = nullptr);
    QPlainTextEdit* editor() const { return m_editor; }
    // Shows the text unless it is already there, so typing never loses its cursor.
    void showText(const QString& text);
    void refreshColours();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ContentView& m_record;
    QPlainTextEdit* m_editor;
};

// Black fill and a one-point border in the theme colour, drawn inside the widget's rectangle.
void paintOptionsFrame(QWidget& widget, const QColor& fill, const QColor& border);
// The record's theme colour at that opacity.
QColor optionsTheme(const ContentView& record, double opacity);
