/*
 * Checks the file treemap first through its static functions for widths, totals, colours and size
 * labels, then as a widget that is resized, rendered and clicked. The static functions give the
 * widths a row would like to have, while tileRect gives where a tile really lies once the row has
 * been squeezed into the view. A widget needs its files and its size before tileRect or a click
 * means anything.
 */
#include "app/ContentView.h"
#include "app/views/RetroStyle.h"
#include "disk/views/EightiesFileTreemapView.h"
#include "platform/ByteCountFormat.h"
#include "support/RetroFont.h"
#include "support/Screenshot.h"
#include "support/TestPlatform.h"

#include <QImage>
#include <QMouseEvent>

#include <gtest/gtest.h>

#include <limits>
#include <numeric>

namespace {

// The number in the path is the list's size before the append, so file i is named f followed by i.
// Tests use this to tell which tile was opened.
QList<StorageFileHit> files(const QList<quint64>& sizes) {
    QList<StorageFileHit> made;
    for (quint64 size : sizes)
        made.append(StorageFileHit{QUuid::createUuid(), size, QStringLiteral("/data/f%1.bin").arg(made.size())});
    return made;
}

// Both events are delivered before this returns, so a test can read the opened paths straight
// away.
void click(QWidget& widget, QPointF at) {
    QMouseEvent press(QEvent::MouseButtonPress, at, widget.mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(&widget, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, widget.mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QCoreApplication::sendEvent(&widget, &release);
}

} // namespace

// The gaps of 6 are taken off the area before it is shared. For 3000 and 1000 bytes in 400 points,
// 394 remain, giving 394 * 3/4 = 295.5 and 394 * 1/4 = 98.5. A tile never asks for less than 12,
// so with an empty file the row 394 + 6 + 12 is wider than its area; fitting it is left to the
// widget.
TEST(FileTreemap, TileWidthsShareTheRowByteForByte) {
    constexpr quint64 max = std::numeric_limits<quint64>::max();
    const struct {
        QList<quint64> sizes;
        double area;
        QList<double> widths;
    } cases[] = {
        {{5000}, 400, {400}},
        {{3000, 1000}, 400, {295.5, 98.5}},
        {{5000}, 200, {240}},        // sized for 240 points
        {{1000, 0}, 400, {394, 12}}, // an empty file still gets a tile
        {{0, 0, 0}, 400, {12, 12, 12}},
        {{}, 400, {}},
        {{max / 2 + 1, max / 2 + 1}, 406, {200, 200}}, // a sum past 2^64 keeps the halves
    };
    for (const auto& c : cases) {
        const QList<double> widths = EightiesFileTreemapView::tileWidths(files(c.sizes), c.area);
        // Stops here on a different count, since the loop indexes both lists.
        ASSERT_EQ(widths.size(), c.widths.size());
        for (qsizetype i = 0; i < widths.size(); ++i)
            EXPECT_NEAR(widths[i], c.widths[i], 1e-9) << c.sizes.size() << " files, tile " << i;
    }
    // The total is at least 1 even with no files or only empty ones, so it can always serve as a
    // divisor.
    EXPECT_EQ(EightiesFileTreemapView::totalBytes({}), 1u);
    EXPECT_EQ(EightiesFileTreemapView::totalBytes(files({0, 0})), 1u);
    EXPECT_EQ(EightiesFileTreemapView::totalBytes(files({3000, 1000})), 4000u);
    // The sum stops at the largest value instead of wrapping: max + 5 would otherwise come out as
    // 4.
    EXPECT_EQ(EightiesFileTreemapView::totalBytes(files({max, 5})), max);
}

TEST(FileTreemap, PaletteIsTheAccentThenFiveOpaqueHexColours) {
    const QColor accent(0x33, 0xff, 0x66);
    const QList<QColor> palette = EightiesFileTreemapView::palette(accent);
    ASSERT_EQ(palette.size(), 6);
    EXPECT_EQ(palette[0].rgb(), accent.rgb());
    // The accent is slightly see-through, unlike the five fixed colours. The tolerance allows for
    // alpha being stored as an integer.
    EXPECT_NEAR(palette[0].alphaF(), 0.95, 0.005);
    const QRgb hex[] = {0x00d1ff, 0x21f3a7, 0xffd166, 0xff4d6d, 0x7c4dff};
    for (int i = 1; i < 6; ++i) {
        // rgb() fills the top byte with full opacity, so it is masked off before the comparison
        // with the six-digit values.
        EXPECT_EQ(palette[i].rgb() & 0xffffff, hex[i - 1]) << i;
        EXPECT_EQ(palette[i].alpha(), 255);
    }
}

TEST(FileTreemap, DrawsTilesInThePaletteAndAClickOpensThatTileOnce) {
    TestPlatform test;
    ContentView record(test.platform());
    EightiesFileTreemapView treemap(record);
    treemap.setFiles(files({3000, 1000}));
    QStringList opened;
    treemap.setOnOpen([&](const QString& path) { opened.append(path); });
    // With the padding taken off both sides, 416 leaves the 400 points of the width table, hence
    // the 98.5 expected for the second tile.
    treemap.resize(416, treemap.sizeHint().height());

    QImage image(treemap.size(), QImage::Format_ARGB32);
    // A new QImage holds undefined pixels, so it is filled before the widget is drawn over it.
    image.fill(Qt::black);
    treemap.render(&image);
    // The second tile is cyan (00d1ff) near its top-left corner, where the gradient is brightest.
    const QRectF second = treemap.tileRect(1);
    EXPECT_NEAR(second.width(), 98.5, 1e-9);
    const QColor cyan = image.pixelColor((second.topLeft() + QPointF(4, 40)).toPoint());
    // The limits are looser than the pure colour (0, 209, 255) because the gradient darkens it.
    EXPECT_LT(cyan.red(), 60);
    EXPECT_GT(cyan.green(), 140);
    EXPECT_GT(cyan.blue(), 180);

    click(treemap, second.center());
    EXPECT_EQ(opened, QStringList{QStringLiteral("/data/f1.bin")});
    click(treemap, QPointF(treemap.tileRect(0).right() + 3, second.center().y())); // the gap opens nothing
    EXPECT_EQ(opened.size(), 1);
}

// Squeezing must keep every tile visible, in order and clickable. Twenty empty files ask for 20 *
// 12 + 19 * 6 = 354 points in a view of 300, so their tiles have to drop below the usual minimum
// of 12.
TEST(FileTreemap, EveryTileShowsInsideTheFrameAndTheLastOneOpens) {
    QList<quint64> ascending(19, 1000);
    ascending.append(50'000'000);
    const struct {
        const char* name;
        QList<quint64> sizes;
        int viewWidth;
    } cases[] = {
        {"nineteen small files before the largest", ascending, 600},
        {"twenty empty files", QList<quint64>(20, 0), 300},
        {"a view narrower than the smallest area", {3000, 1000}, 200},
        {"a row that fits keeps its widths", {3000, 1000}, 416},
    };
    TestPlatform test;
    ContentView record(test.platform());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EightiesFileTreemapView treemap(record);
        const QList<StorageFileHit> shown = files(c.sizes);
        treemap.setFiles(shown);
        QStringList opened;
        treemap.setOnOpen([&](const QString& path) { opened.append(path); });
        treemap.resize(c.viewWidth, treemap.sizeHint().height());

        const double right = c.viewWidth - EightiesFileTreemapView::padding;
        const QList<double> widths =
            EightiesFileTreemapView::tileWidths(shown, right - EightiesFileTreemapView::padding);
        // Tells whether the desired widths and the gaps between them fit unchanged. At 416 points
        // they do exactly: 295.5 + 6 + 98.5 = 400. The subtraction of one gap relies on each case
        // having at least one file.
        const bool fits = std::accumulate(widths.cbegin(), widths.cend(), 0.0) +
                              EightiesFileTreemapView::tileSpacing * double(widths.size() - 1) <=
                          right - EightiesFileTreemapView::padding;
        double left = EightiesFileTreemapView::padding;
        for (int i = 0; i < shown.size(); ++i) {
            const QRectF tile = treemap.tileRect(i);
            EXPECT_GT(tile.width(), 0) << i;
            EXPECT_GE(tile.left(), left - 1e-6) << i << " after the tile before it";
            EXPECT_LE(tile.right(), right + 1e-6) << i << " inside the frame";
            // Only a row that fits has to keep its desired widths; a squeezed one is held to order
            // and bounds alone.
            if (fits) {
                EXPECT_NEAR(tile.width(), widths[i], 1e-9) << i;
            }
            // The next tile may start only after a full gap, so squeezing narrows the tiles and
            // not the spacing.
            left = tile.right() + EightiesFileTreemapView::tileSpacing;
        }
        // The last tile is the first to be pushed out of the frame when a row is too wide, so it
        // is the one clicked.
        const QRectF last = treemap.tileRect(int(shown.size()) - 1);
        click(treemap, last.center());
        EXPECT_EQ(opened, QStringList{shown.last().path});
        saveScreenshot(treemap, QStringLiteral("treemap-%1").arg(QString::fromUtf8(c.name).replace(' ', '-')));
    }
}

TEST(FileTreemap, ASizeTooWideForItsTileEndsWithAnEllipsisOrIsLeftOut) {
    // Comes before the metrics are made, so that the test measures with the font the labels use.
    loadRetroFont();
    TestPlatform test;
    ContentView record(test.platform());
    EightiesFileTreemapView treemap(record);
    const QList<StorageFileHit> shown =
        files({18'400'000'000, 8'000'000'000, 3'900'000'000, 2'100'000'000, 1'250'000'000, 38'120'000, 0});
    treemap.setFiles(shown);
    treemap.resize(780, treemap.sizeHint().height());
    const QFontMetricsF metrics(RetroStyle::font(EightiesFileTreemapView::sizeFontSize));
    bool whole = false;
    bool shortened = false;
    bool leftOut = false;
    for (int i = 0; i < shown.size(); ++i) {
        // The text width can be negative when a tile is narrower than its two paddings, which is
        // why the limit below is clamped to zero.
        const double width = treemap.tileRect(i).width() - 2 * EightiesFileTreemapView::tilePadding;
        const QString full = ByteCountFormat::file(shown[i].sizeBytes);
        const QString line = EightiesFileTreemapView::sizeLine(shown[i].sizeBytes, width);
        SCOPED_TRACE(QStringLiteral("tile %1, %2 points: \"%3\"").arg(i).arg(width).arg(line).toStdString());
        EXPECT_LE(metrics.horizontalAdvance(line), std::max(width, 0.0));
        if (metrics.horizontalAdvance(full) <= width) {
            EXPECT_EQ(line, full);
            whole = true;
        } else if (line.isEmpty()) {
            // Leaving the label out is allowed only where not even a lone ellipsis would fit.
            EXPECT_GT(metrics.horizontalAdvance(QChar(0x2026)), width);
            leftOut = true;
        } else {
            EXPECT_TRUE(line.endsWith(QChar(0x2026)));
            // Without its ellipsis, a shortened label must be an unaltered beginning of the full
            // one.
            EXPECT_TRUE(full.startsWith(line.chopped(1)));
            shortened = true;
        }
    }
    // Guards the test data: if a change of font or layout left one of the three branches unused,
    // its checks would pass without having run.
    EXPECT_TRUE(whole && shortened && leftOut) << "each case is met once";
    saveScreenshot(treemap, QStringLiteral("treemap-narrow-sizes"));
}
