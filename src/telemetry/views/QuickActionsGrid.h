#pragma once

#include "app/StateArea.h"
#include "app/views/Refreshable.h"

#include <QAbstractButton>
#include <QWidget>

class CockpitColours;
class ContentView;

// One quick action: "▶" and its title on black, or "■" in yellow on a faint theme fill while its job runs; a busy
// tile is disabled.
class QuickActionTile final : public QAbstractButton, public Refreshable {
    Q_OBJECT
public:
    QuickActionTile(ContentView& record, const CockpitColours& colours, qsizetype index, QWidget* parent = nullptr);

    bool isBusy() const { return m_busy; }
    void refresh() override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ContentView& m_record;
    const CockpitColours& m_colours;
    qsizetype m_index;
    bool m_busy = false;
};

// The eight tiles in three columns, in reading order.
class QuickActionsGrid final : public QWidget {
    Q_OBJECT
public:
    // What the tiles read: the jobs that make a tile busy, and the settings (the sound tile's title).
    static constexpr StateAreas areas = StateArea::deepSearch | StateArea::updates | StateArea::storage |
                                        StateArea::startup | StateArea::apps | StateArea::cleaning |
                                        StateArea::settings;

    QuickActionsGrid(ContentView& record, const CockpitColours& colours, QWidget* parent = nullptr);

    QList<QuickActionTile*> tiles() const { return m_tiles; }

private:
    QList<QuickActionTile*> m_tiles;
};
