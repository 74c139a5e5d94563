#pragma once

#include <QAbstractButton>
#include <QWidget>

class ContentView;

// One quick action: "▶" and its title on black, or "■" in yellow on a faint theme fill while its job runs; a busy
// tile is disabled.
class QuickActionTile final : public QAbstractButton {
    Q_OBJECT
public:
    QuickActionTile(ContentView& record, qsizetype index, QWidget* parent = nullptr);

    bool isBusy() const { return m_busy; }
    void refresh();
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ContentView& m_record;
    qsizetype m_index;
    bool m_busy = false;
};

// The eight tiles in three columns, in reading order.
class QuickActionsGrid final : public QWidget {
    Q_OBJECT
public:
    explicit QuickActionsGrid(ContentView& record, QWidget* parent = nullptr);

    QList<QuickActionTile*> tiles() const { return m_tiles; }

private:
    QList<QuickActionTile*> m_tiles;
};
