/*
 * Builds the live telemetry column and paints its storage bar and value rows. The rows, graphs and
 * text lines hold functions that read the record, so they need only a repaint to show new
 * readings. The storage block differs: a refresh reads the home volume and hands it the result,
 * which it keeps for later paints and which also decides whether the block is shown. The record
 * and the colours are held by reference and must outlive these widgets.
 */
#include "telemetry/views/TelemetryPanelContent.h"

#include "app/views/BareLayout.h"
#include "app/views/RetroRule.h"
#include "app/views/WidgetConditions.h"
#include "platform/ByteCountFormat.h"
#include "telemetry/views/CockpitColours.h"
#include "telemetry/views/CockpitLines.h"
#include "telemetry/views/MemoryUsageGraph.h"

#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

constexpr double valueSize = 16.8;
constexpr double storageBarHeight = 18;

QString memoryValueText(const ContentView& record) {
    // The percentage is cut, not rounded: 73.9 shows as 73%.
    return QString::number(qint64(std::trunc(record.telemetry().memoryUsagePercent))) + QStringLiteral("% · ") +
           ByteCountFormat::file(record.usedMemoryBytes());
}

} // namespace

StorageUsageBlock::StorageUsageBlock(const CockpitColours& colours, QWidget* parent)
    : QWidget(parent), m_colours(colours) {
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    // The text row, a gap of 3 and the bar; painting places the bar with the same sum, so the two
    // must change together.
    setFixedHeight(rowHeight() + 3 + int(storageBarHeight));
}

void StorageUsageBlock::setUsage(const std::optional<HomeVolumeUsage>& usage) {
    m_usage = usage;
    update();
}

// Measured from the font, so the row follows its metrics; both the fixed height and the bar's
// position rely on it.
int StorageUsageBlock::rowHeight() {
    return int(std::ceil(QFontMetricsF(RetroStyle::font(valueSize)).height()));
}

void StorageUsageBlock::paintEvent(QPaintEvent*) {
    if (!m_usage)
        return;
    const HomeVolumeUsage& usage = *m_usage;
    QPainter painter(this);
    const QFont font = RetroStyle::font(valueSize);
    painter.setFont(font);
    const QFontMetricsF metrics(font);
    // One colour, chosen from the percentage, serves both the value text and the bar's fill.
    const QColor colour = m_colours.of(ContentView::storageUsageColour(usage.percent));
    painter.setPen(m_colours.theme(0.98));
    painter.drawText(QPointF(0, metrics.ascent()), QStringLiteral("STOCKAGE"));
    // The label keeps its full width plus a gap of 8; the value is shortened to what remains.
    const double labelWidth = metrics.horizontalAdvance(QStringLiteral("STOCKAGE")) + 8;
    const QString value = ContentView::homeVolumeUsageText(usage);
    const QString shown = metrics.elidedText(value, Qt::ElideRight, std::max(0.0, width() - labelWidth));
    painter.setPen(colour);
    // Right alignment uses the width of the shortened text, so the value ends at the right edge
    // even when it was cut.
    painter.drawText(QPointF(width() - metrics.horizontalAdvance(shown), metrics.ascent()), shown);

    const QRectF bar(0, rowHeight() + 3, width(), storageBarHeight);
    // The percentage runs from 0 to 100; the clamp keeps a reading outside that range from drawing
    // past the frame.
    const double progress = std::clamp(usage.percent / 100, 0.0, 1.0);
    // The fill lies 1 pixel inside the bar on each side: at 50% of a width of 202 it is 101 - 2 =
    // 99 wide. Near 0% the subtraction would go negative, so the width stops at 0.
    painter.fillRect(QRectF(bar.left() + 1, bar.top() + 1, std::max(0.0, progress * bar.width() - 2), bar.height() - 2),
                     RetroStyle::withOpacity(colour, 0.7));
    painter.setPen(QPen(m_colours.theme(0.5), 1));
    painter.drawRect(bar.adjusted(0.5, 0.5, -0.5, -0.5));
}

TelemetryValueRow::TelemetryValueRow(const CockpitColours& colours, QString label, std::function<QString()> value,
                                     QWidget* parent)
    : QWidget(parent), m_colours(colours), m_label(std::move(label)), m_value(std::move(value)) {
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    setFixedHeight(sizeHint().height());
}

QSize TelemetryValueRow::sizeHint() const {
    // The 4 extra pixels are 2 above and 2 below the text; the baseline in the paint code starts
    // from the same 2.
    return {200, int(std::ceil(QFontMetricsF(RetroStyle::font(valueSize)).height())) + 4};
}

void TelemetryValueRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath box;
    box.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 2, 2);
    painter.fillPath(box, QColor(0, 0, 0, 89));
    painter.setPen(QPen(m_colours.theme(0.6), 1));
    painter.drawPath(box);
    const QFont font = RetroStyle::font(valueSize);
    painter.setFont(font);
    const QFontMetricsF metrics(font);
    const double baseline = 2 + metrics.ascent();
    painter.setPen(m_colours.theme(0.98));
    painter.drawText(QPointF(8, baseline), metrics.elidedText(m_label, Qt::ElideRight, 86));
    // The value may begin at 102, after the margin, the label column and a gap. In a row 200 wide
    // that leaves 200 - 8 - 102 = 90 pixels for it.
    const double left = 8 + 86 + 8;
    // The value function runs at each paint, so it should stay cheap.
    const QString value = metrics.elidedText(m_value(), Qt::ElideRight, std::max(0.0, width() - 8 - left));
    painter.setPen(m_colours.theme());
    painter.drawText(QPointF(width() - 8 - metrics.horizontalAdvance(value), baseline), value);
}

TelemetryPanelContent::TelemetryPanelContent(ContentView& record, const CockpitColours& colours, QWidget* parent)
    : QWidget(parent), m_record(record) {
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    QVBoxLayout* blocks = bareColumn(this, 12);
    // Asks for the accent at each call, so the graphs follow a change of theme at their next
    // repaint.
    auto themeColour = [&colours] { return colours.accent(); };

    auto* cpu = new QWidget(this);
    QVBoxLayout* cpuStack = bareColumn(cpu, 6);
    cpuStack->addWidget(new TelemetryValueRow(
        colours, QStringLiteral("CPU"), [&record] { return record.loadAverageText(); }, cpu));
    m_cpuGraph = new MemoryUsageGraph([&record] { return record.cockpitCpuSeries(); }, themeColour, cpu);
    cpuStack->addWidget(m_cpuGraph);
    blocks->addWidget(cpu);

    auto* memory = new QWidget(this);
    QVBoxLayout* memoryStack = bareColumn(memory, 6);
    memoryStack->addWidget(new TelemetryValueRow(
        colours, QStringLiteral("MÉMOIRE"), [&record] { return memoryValueText(record); }, memory));
    m_memoryGraph =
        new MemoryUsageGraph([&record] { return record.telemetry().memoryUsageHistory; }, themeColour, memory);
    memoryStack->addWidget(m_memoryGraph);
    blocks->addWidget(memory);

    m_storage = new StorageUsageBlock(colours, this);
    // Left out until a refresh reads the volume, and whenever it cannot be read.
    showWhen(m_storage, [this] { return m_storage->usage().has_value(); });
    blocks->addWidget(m_storage);
    blocks->addWidget(new RetroRule([&colours] { return colours.theme(0.4); }, this));

    m_batteryLines = new CockpitLines(
        [&record, &colours] {
            // Taken inside the function, not once at construction, so the lines get the theme as
            // it is when they are built.
            const QColor colour = colours.theme(0.92);
            return QList<CockpitLine>{
                {{CockpitSpans::text(QStringLiteral("BATTERIE: ") + record.telemetry().batteryStatusText, 15.4,
                                     colour)}},
                {{CockpitSpans::text(QStringLiteral("E/S....: ") + record.telemetry().diskActivityText, 15.4, colour)}},
            };
        },
        2, this);
    blocks->addWidget(m_batteryLines);
}

void TelemetryPanelContent::refresh() {
    // The home volume is read afresh: the block goes when it cannot be read and comes back when it can.
    m_storage->setUsage(m_record.homeVolumeUsage());
    update();
    // The search is recursive: it also reaches the rows and graphs nested in the CPU and memory
    // containers.
    for (QWidget* child : findChildren<QWidget*>())
        child->update();
}
