#include "updates/views/UpdatesSection.h"

#include "app/ContentView.h"
#include "app/views/BareLayout.h"
#include "app/views/RetroButton.h"
#include "app/views/RetroCss.h"
#include "app/views/RetroRule.h"
#include "app/views/RetroStyle.h"
#include "app/views/RetroText.h"

#include <QLayoutItem>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

namespace {

constexpr int barCells = 44;

void clearLayout(QLayout* layout) {
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* widget = item->widget())
            delete widget;
        else if (QLayout* inner = item->layout())
            clearLayout(inner);
        delete item;
    }
}

void collectLines(const QLayout* layout, QStringList& lines) {
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem* item = layout->itemAt(i);
        if (const auto* text = qobject_cast<RetroText*>(item->widget()))
            lines.append(text->text());
        else if (item->widget() && item->widget()->layout())
            collectLines(item->widget()->layout(), lines);
        else if (item->layout())
            collectLines(item->layout(), lines);
    }
}

template <typename Item> QList<QUuid> idsOf(const QList<Item>& items) {
    QList<QUuid> ids;
    for (const Item& item : items)
        ids.append(item.id);
    return ids;
}

} // namespace

UpdatesSection::UpdatesSection(ContentView& record, QWidget* parent) : SectionView(record, StateArea::updates, parent) {
    const UpdatesState& state = record.updates();
    addLine([] { return QStringLiteral("=== MISES A JOUR / MODE TEXTE ==="); }, 19.6);
    addLine(
        [&state] { return QStringLiteral("SOURCES SCANNEES....: ") + QString::number(state.updateSources.size()); });
    addLine([&state] {
        return QStringLiteral("MÀJ DISPONIBLES....: ") + QString::number(pendingCandidates(state).size());
    });
    addLine([&state] {
        return QStringLiteral("ÉTAT................: ") +
               (state.isCheckingUpdates ? QStringLiteral("SCAN EN COURS") : QStringLiteral("AU REPOS"));
    });
    addLine([&state] { return QStringLiteral("RAPPORT.............: ") + state.lastUpdateCheckSummary; });
    addLine([&state] { return progressLine(state.updateScanProgress); });
    m_barLine = addLine([this, &state] { return progressBarLine(state, this->record().platform().now()); });

    m_scanButton = new RetroButton(record, RetroButton::Style::prominent, RetroStyle::windowFontSize, this);
    m_scanButton->setPadding(14, 4);
    connect(m_scanButton, &QAbstractButton::clicked, this, [&record] { record.updateScanAction(); });
    items()->addLayout(buttonRow({m_scanButton}));

    items()->addWidget(new RetroRule(record, 0.6, this));
    addLine([] { return QStringLiteral("PLATEFORMES:"); });
    m_sources = new QWidget(this);
    bareColumn(m_sources, 10);
    items()->addWidget(m_sources);
    items()->addWidget(new RetroRule(record, 0.6, this));
    addLine([] { return QStringLiteral("APPLICATIONS A METTRE A JOUR:"); });
    m_candidates = new QWidget(this);
    bareColumn(m_candidates, 10);
    items()->addWidget(m_candidates);

    // The spinner turns ten times a second while a scan runs, even when the progress does not move.
    setSpinnerInterval(100);
}

void UpdatesSection::refresh() {
    const UpdatesState& state = record().updates();
    m_scanButton->setText(state.isCheckingUpdates ? QStringLiteral("Analyse...") : QStringLiteral("Tout vérifier"));
    m_scanButton->setEnabled(!state.isCheckingUpdates);
    setSpinning(state.isCheckingUpdates);
    rebuildSources();
    rebuildCandidates();
    SectionView::refresh();
}

void UpdatesSection::spin() {
    m_barLine->update();
}

void UpdatesSection::rebuildSources() {
    const QList<UpdateSource>& sources = record().updates().updateSources;
    // A scan gives every line a new id, so the rows are rebuilt exactly when a scan delivered.
    if (idsOf(sources) == m_shownSourceIDs)
        return;
    m_shownSourceIDs = idsOf(sources);
    auto* layout = static_cast<QVBoxLayout*>(m_sources->layout());
    clearLayout(layout);
    for (const UpdateSource& source : sources) {
        auto* row = new QWidget(m_sources);
        QVBoxLayout* lines = bareColumn(row, 2);
        addLine([source] { return sourceHeadline(source); }, 18.2, 0.9, lines);
        addLine([source] { return sourceDetailLine(source); }, 15.4, 0.75, lines);
        layout->addWidget(row);
    }
}

void UpdatesSection::rebuildCandidates() {
    const QList<UpdateCandidate> pending = pendingCandidates(record().updates());
    if (idsOf(pending) == m_shownCandidateIDs && m_candidates->layout()->count() > 0)
        return;
    m_shownCandidateIDs = idsOf(pending);
    auto* layout = static_cast<QVBoxLayout*>(m_candidates->layout());
    clearLayout(layout);
    if (pending.isEmpty())
        addLine([] { return QStringLiteral("- AUCUNE MISE A JOUR DETECTEE"); }, RetroStyle::windowFontSize, 0.9,
                layout);
    for (const UpdateCandidate& candidate : pending)
        addLine([candidate] { return candidateLine(candidate); }, RetroStyle::windowFontSize, 0.9, layout);
}

QStringList UpdatesSection::shownLines() const {
    QStringList lines;
    collectLines(items(), lines);
    return lines;
}

QList<UpdateCandidate> UpdatesSection::pendingCandidates(const UpdatesState& state) {
    QList<UpdateCandidate> pending;
    for (const UpdateCandidate& candidate : state.updateCatalog) {
        if (candidate.needsUpdate)
            pending.append(candidate);
    }
    return pending;
}

QString UpdatesSection::progressLine(double progress) {
    const double clamped = std::isnan(progress) ? 0.0 : std::clamp(progress, 0.0, 1.0);
    return QStringLiteral("PROGRESSION.........: ") + QString::number(qint64(clamped * 100)) + QLatin1Char('%');
}

QString UpdatesSection::progressBarLine(const UpdatesState& state, const QDateTime& now) {
    const QString tail = state.isCheckingUpdates ? ContentView::spinnerGlyph(now) : QStringLiteral(" ");
    return QStringLiteral("BAR................: [") + ContentView::asciiBar(barCells, state.updateScanProgress) + tail +
           QLatin1Char(']');
}

QString UpdatesSection::sourceHeadline(const UpdateSource& source) {
    return QStringLiteral("- ") + source.name.toUpper() + QStringLiteral("  [") +
           UpdateStatuses::localizedLabel(source.status).toUpper() + QLatin1Char(']');
}

QString UpdatesSection::sourceDetailLine(const UpdateSource& source) {
    return QStringLiteral("  ") + source.detail;
}

QString UpdatesSection::candidateLine(const UpdateCandidate& candidate) {
    return QStringLiteral("- ") + candidate.name.toUpper();
}
