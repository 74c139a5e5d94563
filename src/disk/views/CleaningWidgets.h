#pragma once

#include "app/views/Refreshable.h"
#include "app/views/RetroButton.h"
#include "disk/CleaningRecords.h"

#include <QColor>
#include <QWidget>

class ContentView;
class QScrollArea;

// The two live lines of a run: spinners, bar, percent and the scrolling path, read from the record each time they
// are drawn (the section redraws them while a cleaning runs).
class CleaningProgressPanel final : public QWidget {
    Q_OBJECT
public:
    explicit CleaningProgressPanel(ContentView& record, QWidget* parent = nullptr);

    QString processingText() const;
    QString pathText() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ContentView& m_record;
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

// The newest lines of the deleted-files log, oldest first, in a framed box that scrolls through them. Its lines
// re-read the record with the section; refresh() follows the theme.
class CleaningLogTail final : public QWidget, public Refreshable {
    Q_OBJECT
public:
    explicit CleaningLogTail(ContentView& record, QWidget* parent = nullptr);

    QStringList lines() const;
    QScrollArea* scrollArea() const { return m_scroll; }
    void refresh() override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ContentView& m_record;
    QScrollArea* m_scroll;
    QColor m_scrollBarColour;
};

// One zone: its title, selection, size, path and note, and its own two buttons. Its lines, labels and buttons read
// the record with the section.
class CleaningZoneCard final : public QWidget {
    Q_OBJECT
public:
    CleaningZoneCard(ContentView& record, CleaningTargetKind kind, QWidget* parent = nullptr);

    CleaningTargetKind kind() const { return m_kind; }
    RetroButton* toggleButton() const { return m_toggle; }
    RetroButton* cleanButton() const { return m_clean; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    CleaningTarget target() const;
    bool isSelected() const;

    ContentView& m_record;
    CleaningTargetKind m_kind;
    RetroButton* m_toggle;
    RetroButton* m_clean;
};
