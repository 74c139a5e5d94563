#pragma once

#include "disk/StorageRecords.h"

#include <QColor>
#include <QList>
#include <QTimer>
#include <QWidget>

class ContentView;

// The mounted volumes as an old defragmenter's cluster map: a grid of blocks in which each volume takes a run
// in proportion to its capacity, and under it one legend line per volume. While a scan runs the colours creep
// along the grid, a bright head runs over it, and blocks turn red from the start as the scan progresses.
class DefragClusterMapView final : public QWidget {
    Q_OBJECT
public:
    struct ClusterBlocks {
        StorageCluster cluster;
        int blocks = 0;
        QColor color;
    };
    struct Cell {
        QColor fill;
        double glow = 0; // opacity of the white over the fill
    };

    static constexpr int columnCount = 24;
    static constexpr int minimumColumnWidth = 10;
    static constexpr int spacing = 4;
    static constexpr int cellHeight = 14;
    static constexpr int gridPadding = 8;
    static constexpr int redrawMs = 80;

    static QList<ClusterBlocks> clusterBlocks(const QList<StorageCluster>& clusters, const QColor& baseColor);
    static QList<QColor> blockColors(const QList<StorageCluster>& clusters, const QColor& baseColor);
    // The block colours rotated left by `offset`: grid position j shows colour (j + offset) mod n.
    static QList<QColor> rotatedBlockColors(qint64 offset, const QList<StorageCluster>& clusters,
                                            const QColor& baseColor);
    // The animation step for a redraw at `secondsSinceReference` (seconds since 2001-01-01 00:00 UTC).
    static qint64 animationTick(double secondsSinceReference, double progress);
    // What each grid position shows for a tick: its colour, red up to the progress, the glow of the head.
    static QList<Cell> gridCells(const QList<StorageCluster>& clusters, const QColor& baseColor, bool scanning,
                                 double progress, qint64 tick);
    static QColor scanRed() { return QColor(Qt::red); }

    DefragClusterMapView(ContentView& record, QWidget* parent = nullptr);

    void setClusters(const QList<StorageCluster>& clusters);
    void setScanning(bool scanning);
    void setProgress(double progress);
    bool isAnimating() const { return m_redraw.isActive(); }
    // Where grid position `index` is drawn, in this view's coordinates.
    QRectF cellRect(int index) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int gridHeight() const;
    int legendRowHeight() const;
    double columnWidth() const;
    qint64 currentTick() const;
    void paintGrid(QPainter& painter, const QColor& base);
    void paintLegend(QPainter& painter, const QColor& base);

    ContentView& m_record;
    QList<StorageCluster> m_clusters;
    bool m_scanning = false;
    double m_progress = 0;
    QTimer m_redraw;
};
