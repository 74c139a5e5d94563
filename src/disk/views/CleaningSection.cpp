#include "disk/views/CleaningSection.h"

#include "app/ContentView.h"
#include "app/views/RecordWatch.h"
#include "app/views/RetroRule.h"
#include "app/views/SectionFrame.h"
#include "app/views/SectionViews.h"
#include "disk/CleaningTexts.h"
#include "disk/views/CleaningWidgets.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {

QHBoxLayout* buttonRow(std::initializer_list<QWidget*> buttons) {
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    for (QWidget* button : buttons)
        row->addWidget(button);
    row->addStretch(1);
    return row;
}

QVBoxLayout* stack(QWidget* owner, int spacing) {
    auto* layout = new QVBoxLayout(owner);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

} // namespace

void buildCleaningSection(ContentView& record, SectionFrame& frame) {
    new CleaningSection(record, frame);
}

CleaningSection::CleaningSection(ContentView& record, SectionFrame& frame) : QObject(&frame), m_record(record) {
    QVBoxLayout* items = frame.items();
    auto line = [&](CleaningTextLine::TextSource text, double size, double opacity, QWidget* parent) {
        auto* widget = new CleaningTextLine(record, std::move(text), size, opacity, parent);
        m_lines.append(widget);
        return widget;
    };
    const CleaningState& state = record.cleaning();
    items->addWidget(line(&CleaningTexts::title, 19.6, 0.9, &frame));
    items->addWidget(line([&state] { return CleaningTexts::statusLine(state.cleaningStatus); }, 18.2, 0.9, &frame));
    items->addWidget(
        line([&state] { return CleaningTexts::gainLine(state.cleaningLastFreedBytes); }, 18.2, 0.9, &frame));
    m_progress = new CleaningProgressPanel(record, &frame);
    items->addWidget(m_progress);

    m_analyse = cleaningButton(record, QStringLiteral("Analyser les zones"), RetroButton::Style::prominent, &frame);
    m_cleanAll = cleaningButton(record, QStringLiteral("Nettoyer tout"), RetroButton::Style::bordered, &frame);
    items->addLayout(buttonRow({m_analyse, m_cleanAll}));
    items->addWidget(line(&CleaningTexts::note, 14, 0.72, &frame));
    m_selectAll = cleaningButton(record, QStringLiteral("Tout cocher"), RetroButton::Style::bordered, &frame);
    m_recommended = cleaningButton(record, QStringLiteral("Recommandé"), RetroButton::Style::bordered, &frame);
    items->addLayout(buttonRow({m_selectAll, m_recommended}));
    items->addWidget(new RetroRule(record, 0.6, &frame));

    m_runBlock = new QWidget(&frame);
    QVBoxLayout* run = stack(m_runBlock, 10);
    run->addWidget(line([] { return QStringLiteral("FILE D'EXÉCUTION....."); }, 15.4, 0.9, m_runBlock));
    m_queue = new CleaningQueueView(record, m_runBlock);
    run->addWidget(m_queue);
    run->addWidget(line([] { return QStringLiteral("FICHIERS TRAITÉS....."); }, 15.4, 0.9, m_runBlock));
    m_logTail = new CleaningLogTail(record, m_runBlock);
    run->addWidget(m_logTail);
    items->addWidget(m_runBlock);

    m_emptyZones = line(&CleaningTexts::emptyZonesLine, 15.4, 0.9, &frame);
    items->addWidget(m_emptyZones);
    m_cardBox = new QWidget(&frame);
    m_cardLayout = stack(m_cardBox, 10);
    items->addWidget(m_cardBox);

    connect(m_analyse, &QAbstractButton::clicked, this, [this] { m_record.refreshCleaningTargetsAction(); });
    connect(m_cleanAll, &QAbstractButton::clicked, this, [this] { m_record.cleanSelectedZonesAction(); });
    connect(m_selectAll, &QAbstractButton::clicked, this, [this] { m_record.selectAllCleaningZones(); });
    connect(m_recommended, &QAbstractButton::clicked, this, [this] { m_record.selectRecommendedCleaningZones(); });
    onAreasChanged(record, this, StateArea::cleaning | StateArea::settings, [this] { refresh(); });
    refresh();
}

void CleaningSection::refresh() {
    const CleaningState& state = m_record.cleaning();
    const CleaningTexts::Controls controls = CleaningTexts::controls(state);
    m_analyse->setEnabled(controls.analyse);
    m_cleanAll->setEnabled(controls.cleanAll);
    m_selectAll->setEnabled(controls.selectAll);
    m_recommended->setEnabled(controls.selectAll);
    m_progress->setVisible(state.isCleaningNow);
    const bool haveZones = !state.cleaningTargets.isEmpty();
    m_runBlock->setVisible(haveZones);
    m_emptyZones->setVisible(!haveZones);
    m_cardBox->setVisible(haveZones);
    rebuildCardsIfNeeded();
    for (CleaningZoneCard* card : m_cards)
        card->refresh();
    for (QWidget* widget : m_lines)
        widget->update();
    m_progress->update();
    m_queue->updateGeometry();
    m_queue->update();
    m_logTail->refresh();
}

void CleaningSection::rebuildCardsIfNeeded() {
    QList<CleaningTargetKind> kinds;
    for (const CleaningTarget& target : m_record.cleaning().cleaningTargets)
        kinds.append(target.kind);
    QList<CleaningTargetKind> shown;
    for (const CleaningZoneCard* card : m_cards)
        shown.append(card->kind());
    if (kinds == shown)
        return;
    qDeleteAll(m_cards);
    m_cards.clear();
    for (CleaningTargetKind kind : kinds) {
        auto* card = new CleaningZoneCard(m_record, kind, m_cardBox);
        m_cardLayout->addWidget(card);
        m_cards.append(card);
    }
}
