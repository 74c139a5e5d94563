#include "disk/views/CleaningSection.h"

#include "app/ContentView.h"
#include "app/views/BareLayout.h"
#include "app/views/RetroButton.h"
#include "app/views/RetroRule.h"
#include "app/views/RetroText.h"
#include "disk/CleaningTexts.h"
#include "disk/views/CleaningWidgets.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {

// The progress lines' spinners and scrolling path turn about eight times a second.
constexpr int cleaningSpinMs = 120;

} // namespace

CleaningSection::CleaningSection(ContentView& record, QWidget* parent)
    : SectionView(record, StateArea::cleaning, parent) {
    setSpinnerInterval(cleaningSpinMs);
    QVBoxLayout* items = this->items();
    auto line = [&record](RetroText::TextSource text, double size, double opacity, QWidget* owner) {
        return new RetroText(record, std::move(text), size, opacity, owner);
    };
    auto button = [&record, this](const QString& label, RetroButton::Style style) {
        return new RetroButton(
            record, [label] { return label; }, style, this);
    };
    const CleaningState& state = record.cleaning();
    items->addWidget(line(&CleaningTexts::title, 19.6, 0.9, this));
    items->addWidget(line([&state] { return CleaningTexts::statusLine(state.cleaningStatus); }, 18.2, 0.9, this));
    items->addWidget(line([&state] { return CleaningTexts::gainLine(state.cleaningLastFreedBytes); }, 18.2, 0.9, this));
    m_progress = new CleaningProgressPanel(record, this);
    items->addWidget(m_progress);

    m_analyse = button(QStringLiteral("Analyser les zones"), RetroButton::Style::prominent);
    m_cleanAll = button(QStringLiteral("Nettoyer tout"), RetroButton::Style::bordered);
    items->addLayout(buttonRow({m_analyse, m_cleanAll}));
    items->addWidget(line(&CleaningTexts::note, 14, 0.72, this));
    m_selectAll = button(QStringLiteral("Tout cocher"), RetroButton::Style::bordered);
    m_recommended = button(QStringLiteral("Recommandé"), RetroButton::Style::bordered);
    items->addLayout(buttonRow({m_selectAll, m_recommended}));
    items->addWidget(new RetroRule(record, 0.6, this));

    m_runBlock = new QWidget(this);
    QVBoxLayout* run = bareColumn(m_runBlock, 10);
    run->addWidget(line([] { return QStringLiteral("FILE D'EXÉCUTION....."); }, 15.4, 0.9, m_runBlock));
    m_queue = new CleaningQueueView(record, m_runBlock);
    run->addWidget(m_queue);
    run->addWidget(line([] { return QStringLiteral("FICHIERS TRAITÉS....."); }, 15.4, 0.9, m_runBlock));
    m_logTail = new CleaningLogTail(record, m_runBlock);
    run->addWidget(m_logTail);
    items->addWidget(m_runBlock);

    m_emptyZones = line(&CleaningTexts::emptyZonesLine, 15.4, 0.9, this);
    items->addWidget(m_emptyZones);
    m_cardBox = new QWidget(this);
    m_cardLayout = bareColumn(m_cardBox, 10);
    items->addWidget(m_cardBox);
    // Room to grow below the cards: without it the items stay at the height of their one-line hints, and a path
    // wrapped onto a second line would be cut off.
    items->addStretch(1);

    connect(m_analyse, &QAbstractButton::clicked, this, [&record] { record.refreshCleaningTargetsAction(); });
    connect(m_cleanAll, &QAbstractButton::clicked, this, [&record] { record.cleanSelectedZonesAction(); });
    connect(m_selectAll, &QAbstractButton::clicked, this, [&record] { record.selectAllCleaningZones(); });
    connect(m_recommended, &QAbstractButton::clicked, this, [&record] { record.selectRecommendedCleaningZones(); });
}

void CleaningSection::refresh() {
    const CleaningState& state = record().cleaning();
    const CleaningTexts::Controls controls = CleaningTexts::controls(state);
    m_analyse->setEnabled(controls.analyse);
    m_cleanAll->setEnabled(controls.cleanAll);
    m_selectAll->setEnabled(controls.selectAll);
    m_recommended->setEnabled(controls.selectAll);
    m_progress->setVisible(state.isCleaningNow);
    setSpinning(state.isCleaningNow);
    const bool haveZones = !state.cleaningTargets.isEmpty();
    m_runBlock->setVisible(haveZones);
    m_emptyZones->setVisible(!haveZones);
    m_cardBox->setVisible(haveZones);
    rebuildCardsIfNeeded();
    for (CleaningZoneCard* card : std::as_const(m_cards))
        card->refresh();
    m_queue->updateGeometry();
    m_logTail->refresh();
    SectionView::refresh();
}

void CleaningSection::spin() {
    m_progress->update();
}

void CleaningSection::rebuildCardsIfNeeded() {
    QList<CleaningTargetKind> kinds;
    for (const CleaningTarget& target : record().cleaning().cleaningTargets)
        kinds.append(target.kind);
    QList<CleaningTargetKind> shown;
    for (const CleaningZoneCard* card : std::as_const(m_cards))
        shown.append(card->kind());
    if (kinds == shown)
        return;
    qDeleteAll(m_cards);
    m_cards.clear();
    for (CleaningTargetKind kind : kinds) {
        auto* card = new CleaningZoneCard(record(), kind, m_cardBox);
        m_cardLayout->addWidget(card);
        m_cards.append(card);
    }
}
