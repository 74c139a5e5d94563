#pragma once

#include "app/views/RetroButton.h"
#include "disk/CleaningRecords.h"

#include <QColor>
#include <QTimer>
#include <QWidget>

#include <functional>

class ContentView;
class QScrollArea;

// One line of outside or computed text, drawn with QPainter (never read as markup) in the theme colour.
class CleaningTextLine final : public QWidget {
    Q_OBJECT
public:
    using TextSource = std::function<QString()>;
    CleaningTextLine(ContentView& record, TextSource text, double fontSize, double opacity, QWidget* parent = nullptr);

    QString text() const { return m_text(); }
    // At most this many lines, cut in the middle when the text needs more.
    void setMaximumLines(int lines) { m_maximumLines = lines; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return m_maximumLines > 1; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QStringList shownLines(int width) const;

    ContentView& m_record;
    TextSource m_text;
    double m_opacity;
    int m_maximumLines = 1;
};

// A button of the cleaning section with its label.
RetroButton* cleaningButton(ContentView& record, const QString& text, RetroButton::Style style, QWidget* parent);

// The two live lines of a run, redrawn about eight times a second while shown: spinners, bar, percent and the
// scrolling path.
class CleaningProgressPanel final : public QWidget {
    Q_OBJECT
public:
    explicit CleaningProgressPanel(ContentView& record, QWidget* parent = nullptr);

    QString processingText() const;
    QString pathText() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    ContentView& m_record;
    QTimer m_redraw;
};

// The run queue: one line per selected zone with its run state, in the state's colour.
class CleaningQueueView final : public QWidget {
    Q_OBJECT
public:
    explicit CleaningQueueView(ContentView& record, QWidget* parent = nullptr);

    QStringList lines() const;
    QSize sizeHint() const override;
    static QColor stateColour(CleaningRunState state);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ContentView& m_record;
};

// The newest lines of the deleted-files log, oldest first, in a framed box that scrolls.
class CleaningLogTail final : public QWidget {
    Q_OBJECT
public:
    explicit CleaningLogTail(ContentView& record, QWidget* parent = nullptr);

    QStringList lines() const;
    void refresh();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ContentView& m_record;
    class Lines;
    Lines* m_lines;
    QScrollArea* m_scroll;
    QColor m_scrollBarColour;
};

// One zone: its title, selection, size, path and note, and its own two buttons.
class CleaningZoneCard final : public QWidget {
    Q_OBJECT
public:
    CleaningZoneCard(ContentView& record, CleaningTargetKind kind, QWidget* parent = nullptr);

    CleaningTargetKind kind() const { return m_kind; }
    RetroButton* toggleButton() const { return m_toggle; }
    RetroButton* cleanButton() const { return m_clean; }
    void refresh();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    CleaningTarget target() const;

    ContentView& m_record;
    CleaningTargetKind m_kind;
    RetroButton* m_toggle;
    RetroButton* m_clean;
};
