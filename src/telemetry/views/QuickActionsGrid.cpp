/*
 * Shows the record's quick actions as buttons that start them. A tile stores its index, not its
 * action, and looks that index up in the record's list when it refreshes, when it is pressed and
 * when its enabled state is worked out. Painting uses only the title and busy flag copied by the
 * last refresh. The grid creates its tiles once, from the length of the list at construction.
 */
#include "telemetry/views/QuickActionsGrid.h"

#include "app/views/WidgetConditions.h"
#include "telemetry/views/CockpitColours.h"

#include <QGridLayout>
#include <QPainter>

#include <cmath>

namespace {
constexpr double titleSize = 15.4;
constexpr int columns = 3;

// Out of line: inlined into the slot, g++ 12 with the sanitizers takes the member pointer for uninitialized.
[[gnu::noinline]] void press(ContentView& record, void (ContentView::*action)()) {
    (record.*action)();
}
} // namespace

QuickActionTile::QuickActionTile(ContentView& record, const CockpitColours& colours, qsizetype index, QWidget* parent)
    : QAbstractButton(parent), m_record(record), m_colours(colours), m_index(index) {
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    connect(this, &QAbstractButton::clicked, this, [this] {
        // The tile reads its action afresh: the press acts on the record as it is now.
        const QList<CockpitQuickActionTile> tiles = m_record.quickActionTiles();
        // The index is checked against the list just read, and the busy flag is the current one,
        // not the copy used for painting.
        if (m_index >= tiles.size() || tiles[m_index].busy)
            return;
        if (tiles[m_index].action)
            press(m_record, tiles[m_index].action);
    });
    // A busy tile cannot be pressed; a tile its surroundings disabled stays disabled when it is not busy.
    enableWhen(this, [this] {
        const QList<CockpitQuickActionTile> tiles = m_record.quickActionTiles();
        // An index past the end counts as not busy; the press handler ignores such a tile.
        return m_index >= tiles.size() || !tiles[m_index].busy;
    });
    refresh();
}

void QuickActionTile::refresh() {
    const QList<CockpitQuickActionTile> tiles = m_record.quickActionTiles();
    // A tile whose index is gone keeps its last title and busy flag.
    if (m_index >= tiles.size())
        return;
    m_busy = tiles[m_index].busy;
    setText(tiles[m_index].title);
    update();
}

QSize QuickActionTile::sizeHint() const {
    // The 12 extra pixels leave 6 above and 6 below the text, which is centred when painted.
    return {120, int(std::ceil(QFontMetricsF(RetroStyle::font(titleSize)).height())) + 12};
}

void QuickActionTile::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QColor theme = m_colours.accent();
    painter.fillRect(rect(), m_busy ? RetroStyle::withOpacity(theme, 0.1) : QColor(Qt::black));
    painter.setPen(QPen(RetroStyle::withOpacity(theme, m_busy ? 0.95 : 0.6), 1));
    painter.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
    const QFont font = RetroStyle::font(titleSize);
    painter.setFont(font);
    const QFontMetricsF metrics(font);
    // Centres the line of text: with a height of 32, a line of 20 and an ascent of 16, the
    // baseline is at 6 + 16 = 22.
    const double baseline = (height() - metrics.height()) / 2 + metrics.ascent();
    const QString icon = m_busy ? QStringLiteral("■") : QStringLiteral("▶");
    painter.setPen(m_busy ? CockpitColours::yellow() : theme);
    painter.drawText(QPointF(8, baseline), icon);
    // The title starts 4 pixels after the icon, whose width depends on the glyph, and is cut to
    // leave 8 pixels at the right.
    const double left = 8 + metrics.horizontalAdvance(icon) + 4;
    painter.setPen(theme);
    painter.drawText(QPointF(left, baseline),
                     metrics.elidedText(text(), Qt::ElideRight, std::max(0.0, width() - left - 8)));
}

QuickActionsGrid::QuickActionsGrid(ContentView& record, const CockpitColours& colours, QWidget* parent)
    : QWidget(parent) {
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(6);
    const qsizetype count = record.quickActionTiles().size();
    for (qsizetype i = 0; i < count; ++i) {
        auto* tile = new QuickActionTile(record, colours, i, this);
        // Tile 4 goes to row 1, column 1.
        grid->addWidget(tile, int(i / columns), int(i % columns));
        m_tiles.append(tile);
    }
    for (int column = 0; column < columns; ++column)
        grid->setColumnStretch(column, 1);
}
