/*
 * Pins down how volumes become a grid of coloured blocks: how many blocks each one gets, in which
 * opacity, how the colours rotate, and which cells turn red or glow during a scan. The first four
 * tests call static functions of the view and need no widget, going from block counts to a colour
 * per block and then to finished cells. The last one renders a real widget into an image and
 * samples the middle of two cells.
 */
#include "app/ContentView.h"
#include "disk/views/DefragClusterMapView.h"
#include "support/TestPlatform.h"

#include <QImage>

#include <gtest/gtest.h>

#include <limits>

namespace {

QList<StorageCluster> clusters(const QList<quint64>& totals) {
    QList<StorageCluster> made;
    for (quint64 total : totals)
        made.append(StorageCluster{QUuid::createUuid(), QStringLiteral("v%1").arg(made.size()), QString(), total, 0});
    return made;
}

QList<int> blockCounts(const QList<quint64>& totals) {
    QList<int> counts;
    for (const auto& entry : DefragClusterMapView::clusterBlocks(clusters(totals), Qt::green))
        counts.append(entry.blocks);
    return counts;
}

const QColor green(0x33, 0xff, 0x66);

} // namespace

// The expected counts fit a unit of total / 180 rounded up, shares rounded up as well, and a
// minimum of 3 blocks. For 1000 bytes the unit 5.56 becomes 6, and 1000 / 6 gives 167. In the
// third case the shares 174.4 and 5.6 become 175 and 6, and the empty volume still gets 3, so the
// sum is 184 and not exactly 180.
TEST(DefragClusterMap, BlocksAreProportionalToCapacityAroundABudgetOf180) {
    const struct {
        QList<quint64> totals;
        QList<int> blocks;
    } cases[] = {
        {{500'000'000'000}, {180}},
        {{900'000'000'000, 100'000'000'000}, {162, 18}},
        {{2'000'000'000'000, 64'000'000'000, 0}, {175, 6, 3}},
        {{1000}, {167}},
        {{100}, {100}},
        {{0, 0}, {3, 3}},
        {{}, {}},
        // Capacities that add up past 2^64 bytes still share the budget instead of wrapping round.
        {{std::numeric_limits<quint64>::max(), std::numeric_limits<quint64>::max()}, {90, 90}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(blockCounts(c.totals), c.blocks) << c.totals.size();
}

TEST(DefragClusterMap, VolumesTakeTheOpacityRampInTurn) {
    const auto entries = DefragClusterMapView::clusterBlocks(clusters(QList<quint64>(9, 1000)), green);
    // The ramp has eight steps, so the ninth volume starts again at 0.95.
    const double ramp[] = {0.95, 0.88, 0.80, 0.72, 0.64, 0.56, 0.48, 0.40, 0.95};
    ASSERT_EQ(entries.size(), 9);
    for (int i = 0; i < 9; ++i) {
        // QColor keeps its alpha as an integer, hence the tolerance. rgb() leaves alpha out, so
        // the base colour can be compared exactly.
        EXPECT_NEAR(entries[i].color.alphaF(), ramp[i], 0.005) << i;
        EXPECT_EQ(entries[i].color.rgb(), green.rgb());
    }
}

TEST(DefragClusterMap, RotationMovesColoursTowardTheStart) {
    const QList<StorageCluster> two = clusters({1, 2}); // 3 blocks each (small totals, unit 1, minimum 3)
    const QList<QColor> colours = DefragClusterMapView::blockColors(two, green);
    ASSERT_EQ(colours.size(), 6);
    const QColor first = colours[0];
    const QColor second = colours[3];
    EXPECT_NE(first, second);
    // Cell i shows the colour of block (i + offset) modulo 6. Offset 7 therefore equals offset 1,
    // and -1 brings the last block's colour to the front, which a plain C++ remainder of a
    // negative number would not do.
    const struct {
        qint64 offset;
        QList<QColor> expected;
    } cases[] = {
        {0, colours},
        {1, {first, first, second, second, second, first}},
        {-1, {second, first, first, first, second, second}},
        {7, {first, first, second, second, second, first}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DefragClusterMapView::rotatedBlockColors(c.offset, two, green), c.expected) << c.offset;
    // Without blocks there is no length to wrap the offset by, so this case has to end in an empty
    // list.
    EXPECT_TRUE(DefragClusterMapView::rotatedBlockColors(3, {}, green).isEmpty());
}

TEST(DefragClusterMap, RedFollowsProgressAndTheHeadGlowsOnlyWhileScanning) {
    const QList<StorageCluster> one = clusters({500'000'000'000}); // 180 blocks
    const auto redCount = [&](double progress) {
        int red = 0;
        for (const auto& cell : DefragClusterMapView::gridCells(one, green, false, progress, 0))
            red += cell.fill == DefragClusterMapView::scanRed() ? 1 : 0;
        return red;
    };
    // The last red block is progress × 179, rounded: 0.001 gives block 0, hence one red cell, and
    // 1 gives block 179, hence 180. Zero is a case apart, with no red at all, and a progress that
    // is not a number counts the same.
    EXPECT_EQ(redCount(0), 0);
    EXPECT_EQ(redCount(0.001), 1);
    EXPECT_EQ(redCount(0.5), 91); // blocks 0 to 90: 89.5 rounds up
    EXPECT_EQ(redCount(1), 180);
    EXPECT_EQ(redCount(std::nan("")), 0);

    const auto scanning = DefragClusterMapView::gridCells(one, green, true, 0, 0);
    // The glow falls by 0.11 for each cell away from the head. The third value comes out of
    // floating-point steps, so it is compared with a tolerance.
    EXPECT_DOUBLE_EQ(scanning[0].glow, 0.32);
    EXPECT_DOUBLE_EQ(scanning[1].glow, 0.21);
    EXPECT_NEAR(scanning[2].glow, 0.10, 1e-12);
    EXPECT_EQ(scanning[3].glow, 0.0);
    EXPECT_EQ(scanning[179].glow, 0.0); // no wrapping round to the end
    // Tick 185 wraps round the 180 blocks and puts the head on cell 5. Cell 3, two cells before
    // it, glows like the one two cells after.
    const auto moved = DefragClusterMapView::gridCells(one, green, true, 0, 185);
    EXPECT_DOUBLE_EQ(moved[5].glow, 0.32);
    EXPECT_NEAR(moved[3].glow, 0.10, 1e-12);
    for (const auto& cell : DefragClusterMapView::gridCells(one, green, false, 0.3, 185))
        EXPECT_EQ(cell.glow, 0.0);

    // 126 is 10.5 × 12 and 20 is 0.5 × 40. In the second case 1.08 and 0.96 are cut to 1 and 0
    // separately; adding them first would give 2.
    EXPECT_EQ(DefragClusterMapView::animationTick(10.5, 0.5), 126 + 20);
    EXPECT_EQ(DefragClusterMapView::animationTick(0.09, 0.024), 1);
}

TEST(DefragClusterMap, DrawsRedBlocksFromTheStartAndVolumeColoursAfter) {
    TestPlatform test;
    ContentView record(test.platform());
    DefragClusterMapView map(record);
    StorageCluster cluster{QUuid::createUuid(), QStringLiteral("Système"), QStringLiteral("/"), 500'000'000'000,
                           200'000'000'000};
    map.setClusters({cluster});
    map.setProgress(0.5);
    map.resize(600, map.sizeHint().height());
    QImage image(map.size(), QImage::Format_ARGB32);
    // A new QImage has undefined pixels, and the translucent blocks blend with what lies beneath
    // them, so the background must be set before rendering.
    image.fill(Qt::black);
    map.render(&image);

    const QColor red = image.pixelColor(map.cellRect(0).center().toPoint());
    EXPECT_GT(red.red(), 200);
    EXPECT_LT(red.green(), 60);
    // Over black, an opacity of 0.95 leaves about 97 of red and 242 of green, well clear of both
    // limits.
    const QColor last = image.pixelColor(map.cellRect(179).center().toPoint());
    EXPECT_LT(last.red(), 130); // the theme's green (0.40, 1.00, 0.55) at 0.95
    EXPECT_GT(last.green(), 200);
    EXPECT_FALSE(map.isAnimating());
    map.setScanning(true);
    EXPECT_TRUE(map.isAnimating());
}
