#include "telemetry/views/CockpitSection.h"

#include "app/views/BareLayout.h"
#include "telemetry/views/CockpitColours.h"
#include "telemetry/views/CockpitLines.h"
#include "telemetry/views/CockpitPanel.h"
#include "telemetry/views/QuickActionsGrid.h"
#include "telemetry/views/TelemetryPanelContent.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

namespace {

constexpr double headerSize = 16.8;

QColor statusColour(const ContentView& record, const CockpitColours& colours) {
    return colours.of(ContentView::healthStatus(record.telemetry().healthScore).tone);
}

QList<CockpitLine> generalStatePanelContent(const ContentView& record, const CockpitColours& colours) {
    const qint64 score = record.telemetry().healthScore;
    const HealthStatus status = ContentView::healthStatus(score);
    const QColor colour = statusColour(record, colours);
    CockpitSpan figure = CockpitSpans::text(QString::number(score), 50.4, colour);
    figure.glow = RetroStyle::withOpacity(colour, 0.7);
    CockpitLine scoreLine{{figure, CockpitSpans::text(QStringLiteral("/100"), 19.6, colours.theme(0.6))}};
    scoreLine.spacing = 4;
    CockpitLine summary{{CockpitSpans::text(record.telemetrySummaryLine(), 12.6, colours.theme(0.7))}};
    summary.maxLines = 2;
    return {
        scoreLine,
        {{CockpitSpans::text(QStringLiteral("[") + ContentView::asciiBar(22, double(score) / 100.0) +
                                 QStringLiteral("]"),
                             15.4, colour)}},
        {{CockpitSpans::text(QStringLiteral("STATUT: ") + status.label, 14, colour)}},
        summary,
    };
}

QList<CockpitLine> activityPanelContent(const ContentView& record, const CockpitColours& colours) {
    const int running = record.activeBackgroundTaskCount();
    const QColor countColour = running >= 1 ? CockpitColours::cyan() : colours.theme(0.85);
    const CleaningState& cleaning = record.cleaning();
    return {
        {{CockpitSpans::text(QStringLiteral("SCANS ACTIFS: ") + QString::number(running), 19.6, countColour)}},
        CockpitSpans::lamp(colours, QStringLiteral("RECH. PROFONDE"), record.deepSearch().isScanningMalware,
                           CockpitColours::red()),
        CockpitSpans::lamp(colours, QStringLiteral("MISES À JOUR"), record.updates().isCheckingUpdates,
                           CockpitColours::yellow()),
        CockpitSpans::lamp(colours, QStringLiteral("STOCKAGE"), record.storage().isScanningStorage,
                           CockpitColours::cyan()),
        CockpitSpans::lamp(colours, QStringLiteral("NETTOYAGE"), cleaning.isScanningCleaning || cleaning.isCleaningNow,
                           CockpitColours::mint()),
        CockpitSpans::lamp(colours, QStringLiteral("DÉMARRAGE"), record.startup().isLoadingStartupItems,
                           CockpitColours::orange()),
    };
}

QList<CockpitLine> sessionPanelContent(const ContentView& record, const CockpitColours& colours) {
    CockpitSpan clock =
        CockpitSpans::text(QDateTime::currentDateTime().toString(QStringLiteral("HH:mm:ss")), 33.6, colours.theme());
    clock.glow = colours.theme(0.7);
    return {
        {{clock}},
        {{CockpitSpans::text(QStringLiteral("UPTIME: ") + record.uptimeText(), 14, colours.theme(0.9))}},
        CockpitSpans::lamp(colours, QStringLiteral("ADMIN"), record.startup().adminSessionEnabled,
                           CockpitColours::red()),
        CockpitSpans::lamp(colours, QStringLiteral("SON 80s"), !record.soundMuted(), CockpitColours::cyan()),
    };
}

QList<CockpitLine> inventoryLines(const ContentView& record, const CockpitColours& colours) {
    QList<CockpitLine> lines;
    for (const CockpitInventoryLine& row : record.inventoryLines()) {
        CockpitLine line{{CockpitSpans::text(row.label, 15.4, colours.theme(0.7)),
                          CockpitSpans::text(row.value, 15.4, colours.theme(0.95))}};
        line.spacing = 4;
        line.elide = Qt::ElideMiddle;
        lines.append(line);
    }
    return lines;
}

QList<CockpitLine> alertLines(const ContentView& record, const CockpitColours& colours) {
    QList<CockpitLine> lines;
    for (const CockpitAlertLine& alert : record.alertLines())
        lines.append(CockpitLine{{CockpitSpans::text(alert.mark, 18.2, colours.of(alert.markColour)),
                                  CockpitSpans::text(alert.label + QStringLiteral(": "), 15.4, colours.theme(0.75)),
                                  CockpitSpans::text(alert.value, 15.4, colours.of(alert.valueColour))}});
    if (const std::optional<QString> error = record.errorAlertText()) {
        CockpitLine line{{CockpitSpans::dot(7, CockpitColours::red()),
                          CockpitSpans::text(*error, 14, RetroStyle::withOpacity(CockpitColours::red(), 0.9))}};
        line.spacing = 4;
        line.maxLines = 2;
        lines.append(line);
    }
    return lines;
}

QList<CockpitLine> journalLines(const ContentView& record, const CockpitColours& colours) {
    QList<CockpitLine> lines;
    const bool empty = record.missionEvents().isEmpty() && record.systemLogs().isEmpty();
    for (const QString& text : record.journalLines())
        lines.append(CockpitLine{{CockpitSpans::text(text, 14, colours.theme(empty ? 0.9 : 0.85))}});
    return lines;
}

QList<CockpitLine> recommendationLines(const ContentView& record, const CockpitColours& colours) {
    const QList<ContentView::CockpitRecommendation> advice = record.cockpitRecommendations();
    if (advice.isEmpty()) {
        CockpitLine line{{CockpitSpans::text(QStringLiteral("✓"), 18.2, colours.theme()),
                          CockpitSpans::text(QStringLiteral("Tout est en ordre"), 15.4, colours.theme(0.9))}};
        line.spacing = 4;
        return {line};
    }
    QList<CockpitLine> lines;
    for (const ContentView::CockpitRecommendation& entry : advice) {
        CockpitLine line{{CockpitSpans::text(entry.icon, 18.2, colours.of(entry.color)),
                          CockpitSpans::text(entry.text, 15.4, colours.theme(0.9))}};
        line.spacing = 4;
        line.maxLines = 2;
        lines.append(line);
    }
    return lines;
}

// What each block reads besides the settings (the theme), which every section watches.
constexpr StateAreas headerAreas = StateArea::telemetry;
constexpr StateAreas generalStateAreas = StateArea::telemetry;
constexpr StateAreas activityAreas = StateArea::deepSearch | StateArea::updates | StateArea::storage |
                                     StateArea::cleaning | StateArea::startup | StateArea::apps;
constexpr StateAreas sessionAreas = StateArea::startup;
constexpr StateAreas inventoryAreas = StateArea::apps | StateArea::startup | StateArea::deepSearch;
constexpr StateAreas alertAreas = StateArea::updates | StateArea::startup | StateArea::telemetry | StateArea::shell;
constexpr StateAreas journalAreas = StateArea::shell;
constexpr StateAreas recommendationAreas =
    StateArea::deepSearch | StateArea::updates | StateArea::telemetry | StateArea::startup;
// The section re-reads all its blocks after a change to an area any of them reads.
constexpr StateAreas cockpitAreas = headerAreas | generalStateAreas | activityAreas | sessionAreas |
                                    QuickActionsGrid::areas | inventoryAreas | alertAreas |
                                    TelemetryPanelContent::areas | journalAreas | recommendationAreas;

QHBoxLayout* row(QVBoxLayout* parent) {
    QHBoxLayout* layout = bareRow(nullptr, 8);
    parent->addLayout(layout);
    return layout;
}

} // namespace

CockpitSection::CockpitSection(ContentView& record, QWidget* parent)
    : SectionView(record, cockpitAreas, parent), m_colours(record) {
    const CockpitColours& colours = m_colours;
    QVBoxLayout* rows = items();
    rows->addWidget(new CockpitHeader(record, colours, this));

    QHBoxLayout* overview = row(rows);
    overview->addWidget(
        addPanel(QStringLiteral("[ ÉTAT GÉNÉRAL ]"),
                 new CockpitLines([&record, &colours] { return generalStatePanelContent(record, colours); }, 4)));
    overview->addWidget(
        addPanel(QStringLiteral("[ ACTIVITÉ ]"),
                 new CockpitLines([&record, &colours] { return activityPanelContent(record, colours); }, 4)));
    m_session = new CockpitLines([&record, &colours] { return sessionPanelContent(record, colours); }, 4);
    overview->addWidget(addPanel(QStringLiteral("[ SESSION ]"), m_session));
    setSpinnerInterval(1000);
    setSpinning(true);

    m_quickActions = new QuickActionsGrid(record, colours);
    rows->addWidget(addPanel(QStringLiteral("[ ACTIONS RAPIDES ]"), m_quickActions));

    QHBoxLayout* inventory = row(rows);
    inventory->addWidget(
        addPanel(QStringLiteral("[ INVENTAIRE SYSTÈME ]"),
                 new CockpitLines([&record, &colours] { return inventoryLines(record, colours); }, 3)));
    inventory->addWidget(addPanel(QStringLiteral("[ ALERTES ]"),
                                  new CockpitLines([&record, &colours] { return alertLines(record, colours); }, 3)));

    m_telemetry = new TelemetryPanelContent(record, colours);
    rows->addWidget(addPanel(QStringLiteral("[ TÉLÉMÉTRIE TEMPS RÉEL ]"), m_telemetry));

    QHBoxLayout* journal = row(rows);
    journal->addWidget(addPanel(QStringLiteral("[ JOURNAL D'ACTIVITÉ ]"),
                                new CockpitLines([&record, &colours] { return journalLines(record, colours); }, 2)));
    journal->addWidget(
        addPanel(QStringLiteral("[ RECOMMANDATIONS ]"),
                 new CockpitLines([&record, &colours] { return recommendationLines(record, colours); }, 3)));
}

void CockpitSection::refresh() {
    m_colours.reread();
    SectionView::refresh();
}

void CockpitSection::spin() {
    m_session->update();
}

CockpitPanel* CockpitSection::addPanel(const QString& title, QWidget* content) {
    auto* panel = new CockpitPanel(record(), m_colours, title, this);
    panel->content()->addWidget(content);
    return panel;
}

QList<CockpitPanel*> CockpitSection::panels() const {
    return findChildren<CockpitPanel*>();
}

CockpitLines* CockpitSection::panelLines(const QString& title) const {
    for (CockpitPanel* panel : panels())
        if (panel->title() == title)
            for (CockpitLines* lines : panel->findChildren<CockpitLines*>())
                if (lines->parentWidget() == panel && panel->content()->indexOf(lines) >= 0)
                    return lines;
    return nullptr;
}

CockpitHeader::CockpitHeader(ContentView& record, const CockpitColours& colours, QWidget* parent)
    : QWidget(parent), m_record(record), m_colours(colours) {
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    const QFontMetricsF metrics(RetroStyle::font(headerSize));
    setFixedHeight(int(std::ceil(metrics.height() * 2 + 6 + 24)));
}

QString CockpitHeader::statusLine() const {
    return QStringLiteral("TABLEAU DE BORD // STATUT: ") +
           ContentView::healthStatus(m_record.telemetry().healthScore).label;
}

void CockpitHeader::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0, 0, 0, 191));
    const QRectF edge = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(m_colours.theme(0.45), 1));
    painter.drawRect(edge);
    painter.setPen(QPen(m_colours.theme(0.95), 2));
    painter.drawRect(QRectF(rect()).adjusted(3, 3, -3, -3));

    const QFont font = RetroStyle::font(headerSize);
    painter.setFont(font);
    const QFontMetricsF metrics(font);
    const QString banner = QStringLiteral("▓▒░  T I D E W R I G H T   C O C K P I T  ░▒▓");
    const double first = 12 + metrics.ascent();
    QColor glow = m_colours.theme(0.65 * 0.35);
    painter.setPen(glow);
    for (const QPointF offset : {QPointF(-1, 0), QPointF(1, 0), QPointF(0, -1), QPointF(0, 1)})
        painter.drawText(QPointF(14, first) + offset, banner);
    painter.setPen(m_colours.theme());
    painter.drawText(QPointF(14, first), banner);
    painter.setPen(statusColour(m_record, m_colours));
    painter.drawText(QPointF(14, first + metrics.height() + 6), statusLine());
}
