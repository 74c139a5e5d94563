/*
 * Lays files out as a single row of tiles, paints them, and reports the path of a clicked one
 * through a callback. tileWidths() turns sizes into widths, and tileRects() fits them to the
 * current widget width. Painting and hit testing both go through tileRects(), so a click lands on
 * the tile that is seen. Rectangles are computed afresh on each call, with one per file in the
 * order of m_files, and that shared index links a tile to its file and colour. The only state
 * between mouse events is the index of the pressed tile.
 */
#include "disk/views/EightiesFileTreemapView.h"

#include "app/ContentView.h"
#include "app/views/RetroStyle.h"
#include "app/views/RetroText.h"
#include "platform/ByteCountFormat.h"

#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>

#include <limits>
#include <numeric>

namespace {

constexpr double minimumAreaWidth = 240;
constexpr double minimumAreaHeight = 180;
constexpr int stackSpacing = 8;
constexpr int tileTextSpacing = 2;
constexpr double nameFontSize = 12.6;
constexpr double captionFontSize = 14;

// Without a slash lastIndexOf() gives -1, so mid(0) returns the whole string. A path that ends in
// a slash gives an empty name.
QString lastPathComponent(const QString& path) {
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

} // namespace

// The first colour follows the theme and the others are fixed. paintEvent() cycles through the
// list, so a seventh file is back at the accent colour.
QList<QColor> EightiesFileTreemapView::palette(const QColor& accent) {
    return {RetroStyle::withOpacity(accent, 0.95),  colorFromHex(QStringLiteral("00d1ff")),
            colorFromHex(QStringLiteral("21f3a7")), colorFromHex(QStringLiteral("ffd166")),
            colorFromHex(QStringLiteral("ff4d6d")), colorFromHex(QStringLiteral("7c4dff"))};
}

quint64 EightiesFileTreemapView::totalBytes(const QList<StorageFileHit>& files) {
    quint64 total = 0;
    // The comparison is made against the room left below the maximum, because adding first would
    // already have wrapped.
    for (const StorageFileHit& file : files)
        total = file.sizeBytes > std::numeric_limits<quint64>::max() - total ? std::numeric_limits<quint64>::max()
                                                                             : total + file.sizeBytes;
    return total == 0 ? 1 : total;
}

QList<double> EightiesFileTreemapView::tileWidths(const QList<StorageFileHit>& files, double availableWidth) {
    const double width = std::max(availableWidth, minimumAreaWidth);
    // Gaps come off before the shares are taken: sizes 300 and 100 in a width of 406 leave 400
    // usable, so the tiles are 300 and 100 wide. With many files this can turn negative, and the
    // minimum width below then applies to each tile.
    const double usable = width - tileSpacing * double(std::max<qsizetype>(files.size() - 1, 0));
    // The shares are taken of the exact sum, wider than 64 bits, so huge sizes keep their proportions.
    long double total = 0;
    for (const StorageFileHit& file : files)
        total += static_cast<long double>(file.sizeBytes);
    // When all sizes are 0 this avoids dividing zero by zero, and each tile gets the minimum
    // width.
    if (total == 0)
        total = 1;
    QList<double> widths;
    widths.reserve(files.size());
    for (const StorageFileHit& file : files)
        widths.append(std::max(double(static_cast<long double>(file.sizeBytes) / total) * usable, minimumTileWidth));
    return widths;
}

QString EightiesFileTreemapView::sizeLine(quint64 sizeBytes, double width) {
    const QFont font = RetroStyle::font(sizeFontSize);
    // A negative width is raised to 0 for the layout only. The comparison below still uses the
    // width as given, so a negative one yields an empty line.
    const QString line = RetroText::laidOut(ByteCountFormat::file(sizeBytes), font, std::max(width, 0.0), 1).front();
    // A half-drawn digit would read as another size: a line that not even shortening fits is left out.
    return QFontMetricsF(font).horizontalAdvance(line) <= width ? line : QString();
}

EightiesFileTreemapView::EightiesFileTreemapView(ContentView& record, QWidget* parent)
    : QWidget(parent), m_record(record) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
}

void EightiesFileTreemapView::setFiles(const QList<StorageFileHit>& files) {
    m_files = files;
    // The index refers to the old list. Keeping it would let a release open a different file from
    // the one pressed, or read past the end of a shorter list.
    m_pressedTile = -1;
    update();
}

QList<QRectF> EightiesFileTreemapView::tileRects() const {
    // sizeHint() and the caption position use tileAreaHeight directly, so they match this height
    // only while that constant is at least minimumAreaHeight.
    const double areaHeight = std::max<double>(tileAreaHeight, minimumAreaHeight);
    const double available = width() - 2 * padding;
    QList<double> widths = tileWidths(m_files, available);
    // Tiles widened to their minimum (or sized for the smallest area) can carry the row past the frame, which would
    // cut off the last tiles: the row is then narrowed as a whole, the gaps kept, so every tile shows.
    const double gaps = tileSpacing * double(std::max<qsizetype>(widths.size() - 1, 0));
    const double row = std::accumulate(widths.cbegin(), widths.cend(), 0.0) + gaps;
    // The second test rules out a division by zero when the tiles have no width in total, as with
    // an empty list.
    if (row > available && row > gaps) {
        // Thirty equal files with 284 available start at 12 each, 360 plus 174 of gaps. The scale
        // is 110 / 360, which brings each tile to about 3.7 and the row to exactly 284. If the
        // gaps alone exceed the space, the scale is 0.
        const double scale = std::max(available - gaps, 0.0) / (row - gaps);
        for (double& tileWidth : widths)
            tileWidth *= scale;
    }
    QList<QRectF> rects;
    double left = padding;
    for (double tileWidth : widths) {
        rects.append(QRectF(left, padding, tileWidth, areaHeight));
        left += tileWidth + tileSpacing;
    }
    return rects;
}

// An index outside the list gives an empty rectangle instead of an invalid access.
QRectF EightiesFileTreemapView::tileRect(int index) const {
    return tileRects().value(index);
}

// Returns -1 for the gaps between tiles, the padding and the caption, so clicks there open
// nothing.
int EightiesFileTreemapView::tileAt(const QPointF& point) const {
    const QList<QRectF> rects = tileRects();
    for (int i = 0; i < rects.size(); ++i) {
        if (rects[i].contains(point))
            return i;
    }
    return -1;
}

// The height does not depend on the files, which is why setFiles() only repaints and leaves the
// layout alone.
QSize EightiesFileTreemapView::sizeHint() const {
    const int caption = QFontMetrics(RetroStyle::font(captionFontSize)).height();
    return {int(minimumAreaWidth) + 2 * padding, 2 * padding + tileAreaHeight + stackSpacing + caption};
}

QSize EightiesFileTreemapView::minimumSizeHint() const {
    return {0, sizeHint().height()};
}

void EightiesFileTreemapView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QColor accent = m_record.themeColor();
    painter.fillRect(rect(), QColor::fromRgbF(0, 0, 0, 0.35f));
    const QList<QColor> colours = palette(accent);
    const QList<QRectF> rects = tileRects();
    for (int i = 0; i < rects.size(); ++i)
        paintTile(painter, rects[i], m_files[i], colours[i % colours.size()], accent);

    const QFont captionFont = RetroStyle::font(captionFontSize);
    painter.setFont(captionFont);
    painter.setPen(RetroStyle::withOpacity(accent, 0.7));
    const int captionTop = padding + tileAreaHeight + stackSpacing;
    painter.drawText(QRect(padding, captionTop, width() - 2 * padding, QFontMetrics(captionFont).height()),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, caption());

    QPen border(RetroStyle::withOpacity(accent, 0.6));
    border.setWidthF(1);
    border.setJoinStyle(Qt::MiterJoin);
    painter.setPen(border);
    painter.setBrush(Qt::NoBrush);
    // The frame is drawn last so that it lies over the background and any tile that reaches the
    // edge. The half-unit inset keeps its stroke within the widget.
    painter.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
}

void EightiesFileTreemapView::paintTile(QPainter& painter, const QRectF& tile, const StorageFileHit& file,
                                        const QColor& colour, const QColor& accent) {
    QLinearGradient gradient(tile.topLeft(), tile.bottomRight());
    gradient.setColorAt(0, RetroStyle::withOpacity(colour, 0.95));
    gradient.setColorAt(1, RetroStyle::withOpacity(colour, 0.55));
    painter.fillRect(tile, gradient);
    QPen border(RetroStyle::withOpacity(accent, 0.75));
    border.setWidthF(1);
    border.setJoinStyle(Qt::MiterJoin);
    painter.setPen(border);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(tile.adjusted(0.5, 0.5, -0.5, -0.5));

    // File names are outside text: laid out and drawn as plain text, inside the tile only.
    painter.save();
    painter.setClipRect(tile);
    // A tile narrower than 12 gets a negative content width here. sizeLine() then returns nothing,
    // and the name layout is given a width of at least 1.
    const QRectF content = tile.adjusted(tilePadding, tilePadding, -tilePadding, -tilePadding);
    const QFont sizeFont = RetroStyle::font(sizeFontSize);
    const QFont nameFont = RetroStyle::font(nameFontSize);
    const double sizeHeight = QFontMetricsF(sizeFont).height();
    painter.setFont(sizeFont);
    painter.setPen(QColor::fromRgbF(0, 0, 0, 0.85f));
    painter.drawText(QRectF(content.left(), content.top(), content.width(), sizeHeight),
                     Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, sizeLine(file.sizeBytes, content.width()));
    painter.setFont(nameFont);
    painter.setPen(QColor::fromRgbF(0, 0, 0, 0.82f));
    const double lineHeight = QFontMetricsF(nameFont).height();
    // The name starts below the size line even when that line was left out, so names line up
    // across the row.
    double top = content.top() + sizeHeight + tileTextSpacing;
    for (const QString& line : RetroText::laidOut(lastPathComponent(file.path), nameFont,
                                                  std::max(content.width(), 1.0), 2, Qt::ElideRight)) {
        painter.drawText(QRectF(content.left(), top, content.width(), lineHeight),
                         Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, line);
        top += lineHeight;
    }
    painter.restore();
}

void EightiesFileTreemapView::mousePressEvent(QMouseEvent* event) {
    // Pressing another button resets the index, which cancels a left press still in progress.
    m_pressedTile = event->button() == Qt::LeftButton ? tileAt(event->position()) : -1;
    QWidget::mousePressEvent(event);
}

void EightiesFileTreemapView::mouseReleaseEvent(QMouseEvent* event) {
    // Cleared before anything else, so each press can open at most once, whatever the callback
    // does.
    const int pressed = std::exchange(m_pressedTile, -1);
    QWidget::mouseReleaseEvent(event);
    // A tile opens like a button: pressed and released over the same tile.
    if (event->button() == Qt::LeftButton && pressed >= 0 && pressed == tileAt(event->position()) && m_onOpen) {
        // The path is copied because the callback may lead to setFiles(), which replaces the list
        // that a reference would point into.
        const QString path = m_files[pressed].path;
        m_onOpen(path);
    }
}
