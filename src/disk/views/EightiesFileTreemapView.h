#pragma once

#include "disk/StorageRecords.h"

#include <QColor>
#include <QList>
#include <QWidget>

#include <functional>

class ContentView;

// The largest files as one row of tiles in a bright 1980s palette, each as wide as its share of the total size,
// showing the file's size and name. A click on a tile hands its path to the open action.
class EightiesFileTreemapView final : public QWidget {
    Q_OBJECT
public:
    using OpenAction = std::function<void(const QString& path)>;

    static constexpr double tileSpacing = 6;
    static constexpr double minimumTileWidth = 12;
    static constexpr int padding = 8;
    static constexpr int tileAreaHeight = 220;
    static constexpr int tilePadding = 6;
    static constexpr double sizeFontSize = 14;

    static QList<QColor> palette(const QColor& accent);
    // The divisor of the tile widths: the sum of the sizes, 1 when that is 0. Saturates instead of wrapping.
    static quint64 totalBytes(const QList<StorageFileHit>& files);
    // The tile widths for a tile area `availableWidth` points wide (sized for at least 240); tiles widened to their
    // minimum may make the row wider than the area.
    static QList<double> tileWidths(const QList<StorageFileHit>& files, double availableWidth);
    // The size line of a tile whose text is `width` points wide: the whole size, or its start and an ellipsis when it
    // does not fit, or nothing when not even the ellipsis fits.
    static QString sizeLine(quint64 sizeBytes, double width);
    static QString caption() { return QStringLiteral("Cliquer un bloc pour ouvrir dans Finder"); }

    EightiesFileTreemapView(ContentView& record, QWidget* parent = nullptr);

    void setFiles(const QList<StorageFileHit>& files);
    const QList<StorageFileHit>& files() const { return m_files; }
    void setOnOpen(OpenAction action) { m_onOpen = std::move(action); }
    // Where the tile of file `index` is drawn, in this view's coordinates: the row of tileWidths(), narrowed to the
    // frame when it would run past it.
    QRectF tileRect(int index) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QList<QRectF> tileRects() const;
    int tileAt(const QPointF& point) const;
    void paintTile(QPainter& painter, const QRectF& tile, const StorageFileHit& file, const QColor& colour,
                   const QColor& accent);

    ContentView& m_record;
    QList<StorageFileHit> m_files;
    OpenAction m_onOpen;
    int m_pressedTile = -1;
};
