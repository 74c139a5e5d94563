/*
 * Builds the disk cleaning page and keeps it in step with the cleaning state held by the record.
 * The constructor lays out the widgets once, from top to bottom, and gives them functions that
 * read that state, so the section keeps no copy of it. Clicks go back to the record as actions. On
 * refresh() the spinner, the queue's height and the base class follow the state; spin() just
 * repaints the progress lines.
 */
#include "disk/views/CleaningSection.h"

#include "app/ContentView.h"
#include "app/views/BareLayout.h"
#include "app/views/RetroButton.h"
#include "app/views/RetroRule.h"
#include "app/views/RetroText.h"
#include "app/views/RowStack.h"
#include "app/views/WidgetConditions.h"
#include "disk/CleaningTexts.h"
#include "disk/views/CleaningWidgets.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {

// The progress lines' spinners and scrolling path turn about eight times a second.
constexpr int cleaningSpinMs = 120;

} // namespace

// The functions handed out here capture the cleaning state by reference and run long after the
// constructor has returned, so the record and that state must outlive the section.
CleaningSection::CleaningSection(ContentView& record, QWidget* parent)
    : SectionView(record, StateArea::cleaning, parent) {
    setSpinnerInterval(cleaningSpinMs);
    QVBoxLayout* items = this->items();
    auto button = [&record, this](const QString& label, RetroButton::Style style) {
        return new RetroButton(
            record, [label] { return label; }, style, this);
    };
    const CleaningState& state = record.cleaning();
    addLine(&CleaningTexts::title, 19.6);
    addLine([&state] { return CleaningTexts::statusLine(state.cleaningStatus); });
    addLine([&state] { return CleaningTexts::gainLine(state.cleaningLastFreedBytes); });
    m_progress = new CleaningProgressPanel(record, this);
    showWhen(m_progress, [&state] { return state.isCleaningNow; });
    items->addWidget(m_progress);

    m_analyse = button(QStringLiteral("Analyser les zones"), RetroButton::Style::prominent);
    m_cleanAll = button(QStringLiteral("Nettoyer tout"), RetroButton::Style::bordered);
    enableWhen(m_analyse, [&state] { return CleaningTexts::controls(state).analyse; });
    enableWhen(m_cleanAll, [&state] { return CleaningTexts::controls(state).cleanAll; });
    items->addLayout(buttonRow({m_analyse, m_cleanAll}));
    addLine(&CleaningTexts::note, 14, 0.72);
    m_selectAll = button(QStringLiteral("Tout cocher"), RetroButton::Style::bordered);
    m_recommended = button(QStringLiteral("Recommandé"), RetroButton::Style::bordered);
    enableWhen(m_selectAll, [&state] { return CleaningTexts::controls(state).selectAll; });
    enableWhen(m_recommended, [&state] { return CleaningTexts::controls(state).selectAll; });
    items->addLayout(buttonRow({m_selectAll, m_recommended}));
    items->addWidget(new RetroRule(record, 0.6, this));

    auto haveZones = [&state] { return !state.cleaningTargets.isEmpty(); };
    // The headings, the queue and the log are children of this block, so one condition shows or
    // hides them together.
    m_runBlock = new QWidget(this);
    showWhen(m_runBlock, haveZones);
    QVBoxLayout* run = bareColumn(m_runBlock, 10);
    addLine([] { return QStringLiteral("FILE D'EXÉCUTION....."); }, 15.4, 0.9, run);
    m_queue = new CleaningQueueView(record, m_runBlock);
    run->addWidget(m_queue);
    addLine([] { return QStringLiteral("FICHIERS TRAITÉS....."); }, 15.4, 0.9, run);
    m_logTail = new CleaningLogTail(record, m_runBlock);
    run->addWidget(m_logTail);
    items->addWidget(m_runBlock);

    m_emptyZones = addLine(&CleaningTexts::emptyZonesLine, 15.4);
    // Negating the same condition makes this line and the run block take turns: the line with no
    // zones, the block with one or more.
    showWhen(m_emptyZones, [haveZones] { return !haveZones(); });
    auto zones = [&state] {
        QStringList kinds;
        for (const CleaningTarget& target : state.cleaningTargets)
            kinds.append(CleaningTargetKinds::rawValue(target.kind));
        return kinds;
    };
    auto makeCard = [&record](const QString& kind, QWidget* parent) -> QWidget* {
        // The key must be a text that fromRawValue() accepts; it is, as zones makes the keys with
        // rawValue(). The card gets just its kind and looks up the rest itself, so a new inventory
        // with the same kinds needs no other card.
        return new CleaningZoneCard(record, *CleaningTargetKinds::fromRawValue(kind), parent);
    };
    m_cards = new KeyedRowStack<QString>(zones, makeCard, this);
    items->addWidget(m_cards);
    // Room to grow below the cards: without it the items stay at the height of their one-line hints, and a path
    // wrapped onto a second line would be cut off.
    items->addStretch(1);

    connect(m_analyse, &QAbstractButton::clicked, this, [&record] { record.refreshCleaningTargetsAction(); });
    connect(m_cleanAll, &QAbstractButton::clicked, this, [&record] { record.cleanSelectedZonesAction(); });
    connect(m_selectAll, &QAbstractButton::clicked, this, [&record] { record.selectAllCleaningZones(); });
    connect(m_recommended, &QAbstractButton::clicked, this, [&record] { record.selectRecommendedCleaningZones(); });
}

QList<CleaningZoneCard*> CleaningSection::cards() const {
    QList<CleaningZoneCard*> shown;
    for (const QString& kind : m_cards->shownIdentifiers())
        shown.append(static_cast<CleaningZoneCard*>(m_cards->rowFor(kind)));
    return shown;
}

void CleaningSection::refresh() {
    setSpinning(record().cleaning().isCleaningNow);
    // The queue's sizeHint() changes with the number of queued zones, but a Qt layout keeps the
    // hint it last read. Without this call the queue would stay at its old height.
    m_queue->updateGeometry();
    SectionView::refresh();
}

void CleaningSection::spin() {
    m_progress->update();
}
