/*
 * Checks how stored theme names and hex strings become colours, how the version text is put
 * together, and how two retro drawings are laid out. The theme and colour tests compare against
 * fixed tables, and one of them goes through a ContentView to separate what is stored from what is
 * drawn. The drawing tests need no window: one reads computed rectangles and the other paints into
 * an image and inspects its pixels.
 */
#include "app/ContentView.h"
#include "support/TestPlatform.h"

#include <gtest/gtest.h>

TEST(Themes, StoredNamesResolveExactlyAndAnythingElseDrawsGreen) {
    const QColor green = ControlThemes::color(ControlTheme::green);
    struct Case {
        const char* stored;
        QColor expected;
    };
    // Matching is exact: a capital letter, a leading space, an unknown name and an empty one all
    // give green.
    const Case cases[] = {
        {"red", QColor::fromRgbF(1.0f, 0.40f, 0.40f)},
        {"gray", QColor::fromRgbF(0.68f, 0.68f, 0.68f)},
        {"Red", green},
        {"purple", green},
        {"", green},
        {" red", green},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ControlThemes::accentFor(QString::fromUtf8(c.stored)), c.expected) << c.stored;

    // The order of the themes is fixed along with their stored spelling.
    QStringList order;
    for (ControlTheme theme : ControlThemes::all)
        order << ControlThemes::rawValue(theme);
    EXPECT_EQ(order.join(QLatin1Char(',')), QStringLiteral("green,yellow,blue,red,orange,cyan,white,gray"));
}

TEST(Themes, AStoredNameThatIsNoThemeStaysStored) {
    TestPlatform fakes;
    ContentView record(fakes.platform());
    record.setSelectedThemeRaw(QStringLiteral("purple"));
    EXPECT_EQ(record.themeColor(), ControlThemes::color(ControlTheme::green));
    // The fallback applies to drawing only; the unknown name is not rewritten.
    EXPECT_EQ(record.selectedThemeRaw(), QStringLiteral("purple"));
}

TEST(Themes, HexColoursReadTheLeadingDigitsAndKeepTheLastSix) {
    struct Case {
        const char* text;
        int red, green, blue;
    };
    // Reading stops at the first character that is no hex digit, so "12G456" is 0x12, or 18, and
    // lands in blue. Of eight digits the last six count: "ff000080" gives blue 128. Surrounding
    // spaces, a hash and a 0x prefix are skipped.
    const Case cases[] = {
        {"#ff4d6d", 255, 77, 109}, {"ff4d6d", 255, 77, 109}, {"00d1ff", 0, 209, 255},     {"xyz", 0, 0, 0},
        {"12G456", 0, 0, 18},      {"ff000080", 0, 0, 128},  {"  #0x0000ff ", 0, 0, 255}, {"", 0, 0, 0},
    };
    for (const auto& c : cases) {
        const QColor color = colorFromHex(QString::fromUtf8(c.text));
        EXPECT_EQ(color.red(), c.red) << c.text;
        EXPECT_EQ(color.green(), c.green) << c.text;
        EXPECT_EQ(color.blue(), c.blue) << c.text;
    }
}

TEST(Themes, VersionTextShowsVersionAndBuild) {
    EXPECT_EQ(ContentView::appVersionText(), QStringLiteral(TIDEWRIGHT_VERSION) + QStringLiteral(" (") +
                                                 QStringLiteral(TIDEWRIGHT_BUILD) + QStringLiteral(")"));
}

#include "app/views/RetroScanlines.h"
#include "shell/FloppyDiskIcon.h"

#include <QImage>
#include <QPainter>

TEST(RetroVisuals, FloppyIconGeometryAtThirtyFourPoints) {
    const auto g = FloppyDiskIcon::layout(QRectF(0, 0, 34, 34));
    EXPECT_NEAR(g.cornerRadius, 4.76, 1e-9);
    EXPECT_NEAR(g.shutterPlate.width(), 19.04, 1e-9);
    EXPECT_NEAR(g.shutterWindow.width(), 7.48, 1e-9);
    EXPECT_NEAR(g.shutterPlate.height(), 9.52, 1e-9);
    EXPECT_NEAR(g.shutterPlate.top(), 4.76, 1e-9);
    EXPECT_NEAR(g.label.width(), 21.08, 1e-9);
    EXPECT_NEAR(g.label.height(), 7.48, 1e-9);
    // 26.52 is the plate's 19.04 plus the window's 7.48, so half of it from the left edge must be
    // the middle, 17.
    EXPECT_NEAR(g.shutterPlate.left() + 26.52 / 2, 17, 1e-9); // the row is centred
    // What the shutter row and the label leave is shared equally by the gap above the label and the one below.
    EXPECT_NEAR(g.label.top(), 20.4, 1e-9);
    // The plate ends at 4.76 + 9.52 = 14.28 and the label starts at 20.4, which leaves 6.12 above
    // it too.
    EXPECT_NEAR(34.0 - g.label.bottom(), 6.12, 1e-9);
}

TEST(RetroVisuals, ScanlinesStartAtTheTopEveryFourPointsIncludingTheBottomEdge) {
    // Both heights draw rows 0, 4 and 8; at height 9, row 8 is the very last one and must not be
    // lost.
    for (int height : {10, 9}) {
        QImage image(8, height, QImage::Format_ARGB32_Premultiplied);
        // On a transparent background, alpha in a pixel can come only from the painted lines.
        image.fill(Qt::transparent);
        QPainter painter(&image);
        RetroScanlines::paint(painter, QRectF(0, 0, 8, height), Qt::red);
        // Painting has to be finished before the pixels are read.
        painter.end();
        for (int y = 0; y < height; ++y) {
            const bool expectLine = y % 4 == 0;
            EXPECT_EQ(qAlpha(image.pixel(3, y)) >= 15, expectLine) << "height " << height << " row " << y;
        }
    }
}
