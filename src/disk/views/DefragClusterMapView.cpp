/*
 * Turns a list of volumes into a grid of coloured blocks with a legend, and animates it during a
 * scan. The static functions form a chain without widget state: clusterBlocks() sizes and colours
 * the runs, blockColors() flattens them, rotatedBlockColors() shifts them, and gridCells() adds
 * the red progress and the glow. paintGrid() feeds that chain with the stored clusters, scan flag,
 * progress and current tick, then places each cell with cellRect(). The legend takes its colours
 * straight from clusterBlocks(), so they stay still while the grid moves.
 */
#include "disk/views/DefragClusterMapView.h"

#include "app/ContentView.h"
#include "app/views/RetroStyle.h"
#include "disk/StorageSectionTexts.h"

#include <QPainter>
#include <QTimeZone>

#include <cmath>

namespace {

constexpr double opacityRamp[] = {0.95, 0.88, 0.80, 0.72, 0.64, 0.56, 0.48, 0.40};
constexpr int targetBlocks = 180;
constexpr int minimumBlocks = 3;
constexpr double legendFontSize = 14;
constexpr int legendSquare = 10;
constexpr int legendSpacing = 6;
constexpr int clusterStackSpacing = 8;

// In C++ the remainder takes the sign of the dividend: -1 % 5 is -1, which becomes 4 here. The
// modulus must be above zero, and both callers deal with an empty grid before calling.
qint64 positiveModulo(qint64 value, qint64 modulus) {
    const qint64 rest = value % modulus;
    return rest < 0 ? rest + modulus : rest;
}

} // namespace

QList<DefragClusterMapView::ClusterBlocks> DefragClusterMapView::clusterBlocks(const QList<StorageCluster>& clusters,
                                                                               const QColor& baseColor) {
    // Summed wider than 64 bits: capacities that add up past 2^64 bytes must not wrap round to a tiny unit.
    long double total = 0;
    for (const StorageCluster& cluster : clusters)
        total += static_cast<long double>(cluster.totalBytes);
    // Bytes per block, rounded up and at least 1. Volumes of 1000 and 500 bytes give 1500 / 180,
    // so a unit of 9, and then 112 and 56 blocks. The result is 168 blocks: targetBlocks is an aim
    // and not an exact count.
    const double unit = std::max(std::ceil(double(std::max<long double>(total, 1)) / targetBlocks), 1.0);
    QList<ClusterBlocks> result;
    result.reserve(clusters.size());
    for (qsizetype i = 0; i < clusters.size(); ++i) {
        // The minimum keeps a tiny or zero-byte volume visible. With many small volumes it can
        // push the grid beyond targetBlocks.
        const int blocks = std::max(int(std::ceil(double(clusters[i].totalBytes) / unit)), minimumBlocks);
        // The ramp starts over after its last entry, so a ninth volume has the same opacity as the
        // first.
        result.append(
            {clusters[i], blocks, RetroStyle::withOpacity(baseColor, opacityRamp[i % std::ssize(opacityRamp)])});
    }
    return result;
}

QList<QColor> DefragClusterMapView::blockColors(const QList<StorageCluster>& clusters, const QColor& baseColor) {
    QList<QColor> colours;
    for (const ClusterBlocks& entry : clusterBlocks(clusters, baseColor))
        colours.insert(colours.size(), entry.blocks, entry.color);
    return colours;
}

QList<QColor> DefragClusterMapView::rotatedBlockColors(qint64 offset, const QList<StorageCluster>& clusters,
                                                       const QColor& baseColor) {
    QList<QColor> colours = blockColors(clusters, baseColor);
    // Must come before the modulo, which would otherwise divide by zero.
    if (colours.isEmpty())
        return colours;
    const qsizetype r = positiveModulo(offset, colours.size());
    if (r == 0)
        return colours;
    // With colours A B C D E and r = 2 this gives C D E A B.
    return colours.mid(r) + colours.first(r);
}

// Time contributes 12 steps a second, close to one per redraw at 80 ms, and progress adds up to 40
// more. Each part is truncated on its own: 10.5 seconds at progress 0.5 gives 126 + 20 = 146.
qint64 DefragClusterMapView::animationTick(double secondsSinceReference, double progress) {
    return qint64(std::trunc(secondsSinceReference * 12)) + qint64(std::trunc(progress * 40));
}

QList<DefragClusterMapView::Cell> DefragClusterMapView::gridCells(const QList<StorageCluster>& clusters,
                                                                  const QColor& baseColor, bool scanning,
                                                                  double progress, qint64 tick) {
    const QList<QColor> colours = rotatedBlockColors(tick, clusters, baseColor);
    const qsizetype n = colours.size();
    // The same tick drives the head and the rotation, but in opposite directions: as it grows the
    // head moves towards the end of the grid while the colours slide towards the start.
    const qint64 head = n <= 1 ? 0 : positiveModulo(tick, n);
    // NaN is handled first because clamp would let it through, and converting it to an integer
    // below is undefined.
    const double p = std::isnan(progress) ? 0.0 : std::clamp(progress, 0.0, 1.0);
    // The last red position. With 168 cells and p = 0.5 it is 83.5 rounded to 84, so positions 0
    // to 84 are red; at p = 1 it is the last cell.
    const auto redLimit = qint64(std::round(p * double(std::max<qsizetype>(n - 1, 0))));
    QList<Cell> cells;
    cells.reserve(n);
    for (qsizetype i = 0; i < n; ++i) {
        const qint64 distance = std::abs(qint64(i) - head); // along the grid, no wrapping round
        // The head cell gets 0.32, its neighbours 0.21 and the next ones 0.10.
        const double glow = scanning && distance <= 2 ? std::max(0.32 - 0.11 * double(distance), 0.0) : 0.0;
        // Without the p > 0 test the first cell would be red before any progress, since its index
        // 0 is within a limit of 0. Red does not depend on the scan flag, so it remains after a
        // scan for as long as the progress is above 0.
        cells.append({p > 0 && i <= redLimit ? scanRed() : colours[i], glow});
    }
    return cells;
}

DefragClusterMapView::DefragClusterMapView(ContentView& record, QWidget* parent) : QWidget(parent), m_record(record) {
    setFont(RetroStyle::font(legendFontSize));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_redraw.setInterval(redrawMs);
    // update() has several overloads, so the one without arguments is picked explicitly. The timer
    // runs only between setScanning(true) and setScanning(false).
    connect(&m_redraw, &QTimer::timeout, this, qOverload<>(&QWidget::update));
}

void DefragClusterMapView::setClusters(const QList<StorageCluster>& clusters) {
    const bool resized = clusters.size() != m_clusters.size();
    m_clusters = clusters;
    if (resized)
        updateGeometry();
    update();
}

void DefragClusterMapView::setScanning(bool scanning) {
    if (scanning == m_scanning)
        return;
    m_scanning = scanning;
    if (scanning)
        m_redraw.start();
    else
        m_redraw.stop();
    // After a stop no timer tick follows, so this repaint is what removes the glow and returns the
    // colours to their unrotated order.
    update();
}

void DefragClusterMapView::setProgress(double progress) {
    if (progress == m_progress)
        return;
    m_progress = progress;
    update();
}

// Only the number of blocks matters here, so the colour passed is arbitrary. The division rounds
// up: 168 cells in 24 columns make 7 rows, hence 16 + 7 * 14 + 6 * 4 = 138. An empty list leaves
// just the padding.
int DefragClusterMapView::gridHeight() const {
    const qsizetype cells = blockColors(m_clusters, Qt::black).size();
    const qsizetype rows = (cells + columnCount - 1) / columnCount;
    return 2 * gridPadding + int(rows) * cellHeight + int(std::max<qsizetype>(rows - 1, 0)) * spacing;
}

int DefragClusterMapView::legendRowHeight() const {
    return std::max(legendSquare, QFontMetrics(font()).height());
}

// At a width of 500 the inner 484 minus 92 of gaps gives columns of about 16.3. Below a width of
// 348 the columns stop shrinking, and cellRect() lets the centred grid run over both sides
// equally.
double DefragClusterMapView::columnWidth() const {
    const double inner = width() - 2 * gridPadding;
    return std::max((inner - (columnCount - 1) * spacing) / columnCount, double(minimumColumnWidth));
}

QRectF DefragClusterMapView::cellRect(int index) const {
    const double column = columnWidth();
    const double gridWidth = columnCount * column + (columnCount - 1) * spacing;
    const double left = (width() - gridWidth) / 2; // centred in the padded box
    const auto row = index / columnCount;          // whole rows above this cell
    return {left + (index % columnCount) * (column + spacing), double(gridPadding + row * (cellHeight + spacing)),
            column, double(cellHeight)};
}

QSize DefragClusterMapView::sizeHint() const {
    // One gap and one row per volume, the same steps paintLegend() takes downwards from
    // gridHeight(). The two have to agree, or the last legend lines are cut off.
    const int legend = int(m_clusters.size()) * (clusterStackSpacing + legendRowHeight());
    return {2 * gridPadding + columnCount * (minimumColumnWidth + spacing), gridHeight() + legend};
}

QSize DefragClusterMapView::minimumSizeHint() const {
    return {0, sizeHint().height()};
}

qint64 DefragClusterMapView::currentTick() const {
    // A fixed tick at rest gives the same picture on each repaint, whatever the time is.
    if (!m_scanning)
        return 0;
    static const QDateTime reference(QDate(2001, 1, 1), QTime(0, 0), QTimeZone::utc());
    const double seconds = double(reference.msecsTo(m_record.platform().now())) / 1000.0;
    return animationTick(seconds, m_progress);
}

void DefragClusterMapView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QColor base = m_record.themeColor();
    paintGrid(painter, base);
    paintLegend(painter, base);
}

void DefragClusterMapView::paintGrid(QPainter& painter, const QColor& base) {
    const QRectF box(0, 0, width(), gridHeight());
    painter.fillRect(box, QColor::fromRgbF(0, 0, 0, 0.45f));
    const QList<Cell> cells = gridCells(m_clusters, base, m_scanning, m_progress, currentTick());
    for (int i = 0; i < cells.size(); ++i) {
        const QRectF cell = cellRect(i);
        painter.fillRect(cell, cells[i].fill);
        // The glow is laid over the fill and under the outline, so the cell borders stay dark
        // beneath the moving head.
        if (cells[i].glow > 0)
            painter.fillRect(cell, QColor::fromRgbF(1, 1, 1, float(cells[i].glow)));
        painter.setPen(RetroStyle::outline(QColor::fromRgbF(0, 0, 0, 0.35f), 0.4));
        painter.drawRect(cell);
    }
    painter.setPen(RetroStyle::outline(RetroStyle::withOpacity(base, 0.6), 1));
    painter.drawRect(box.adjusted(0.5, 0.5, -0.5, -0.5));
}

void DefragClusterMapView::paintLegend(QPainter& painter, const QColor& base) {
    const QFontMetrics metrics(font());
    const int rowHeight = legendRowHeight();
    int top = gridHeight();
    for (const ClusterBlocks& entry : clusterBlocks(m_clusters, base)) {
        top += clusterStackSpacing;
        // The 0.25 is half the outline's width, which keeps the left edge of the stroke inside the
        // widget.
        const QRectF square(0.25, top + (rowHeight - legendSquare) / 2.0, legendSquare, legendSquare);
        painter.fillRect(square, entry.color);
        painter.setPen(RetroStyle::outline(QColor::fromRgbF(0, 0, 0, 0.35f), 0.5));
        painter.drawRect(square);
        const QRect textRect(legendSquare + legendSpacing, top, width() - legendSquare - legendSpacing, rowHeight);
        // A volume name is outside text: drawn, never read as markup.
        const QString text =
            metrics.elidedText(StorageSectionTexts::clusterLegend(entry.cluster), Qt::ElideMiddle, textRect.width());
        painter.setPen(RetroStyle::withOpacity(base, 0.9));
        painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
        top += rowHeight;
    }
}
