/*
 * Builds the updates section once, from lines and rows that hold functions over the record's state
 * instead of fixed texts. Two row stacks are driven by lists of ids, one for the sources and one
 * for the pending candidates, and each row finds its item in the record again by its id. The
 * button starts a scan through the record, refresh keeps the spinner in step with the scan flag,
 * and a spin step updates the bar line alone. The static functions turn state into text without
 * touching a widget.
 */
#include "updates/views/UpdatesSection.h"

#include "app/ContentView.h"
#include "app/views/BareLayout.h"
#include "app/views/RetroButton.h"
#include "app/views/RetroCss.h"
#include "app/views/RetroRule.h"
#include "app/views/RetroStyle.h"
#include "app/views/RetroText.h"
#include "app/views/RowStack.h"
#include "app/views/WidgetConditions.h"

#include <QLayoutItem>
#include <QVBoxLayout>

#include <cmath>

namespace {

// Width of the bar inside its brackets, not counting the place kept for the spinner glyph.
constexpr int barCells = 44;

// The lines shown, top to bottom: what a condition or an empty list hides is left out.
void collectLines(const QLayout* layout, QStringList& lines) {
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem* item = layout->itemAt(i);
        const QWidget* widget = item->widget();
        // isHidden concerns the widget itself; isVisible would also be false for every line while
        // the window is not shown.
        if (widget && widget->isHidden())
            continue;
        // A row is a widget with a layout of its own, while the button row is a bare layout item.
        // Both are walked in depth as they are met, which keeps the order top to bottom.
        if (const auto* text = qobject_cast<const RetroText*>(widget))
            lines.append(text->text());
        else if (widget && widget->layout())
            collectLines(widget->layout(), lines);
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

// The item of `built.id` as the record holds it now, looked for first where it was found last, so a long list is not
// searched once per line; `built` (the one its row was made from) once it is gone, for a row drawn between a change
// and the refresh that drops it.
template <typename Item> const Item& rowItemNow(const QList<Item>& items, const Item& built, qsizetype& lastIndex) {
    // The size check covers a list that has become shorter, the id check one whose order has
    // changed. If the item was last found at 5 and the list now has 3 entries, the search below
    // starts over.
    if (lastIndex < items.size() && items[lastIndex].id == built.id)
        return items[lastIndex];
    for (qsizetype index = 0; index < items.size(); ++index) {
        if (items[index].id == built.id) {
            lastIndex = index;
            return items[index];
        }
    }
    // The result refers either into the list or to `built`, so it must be used before one of them
    // changes; the rows turn it into text at once.
    return built;
}

// The item of `id` as its row is built from it (the ids come from the same list, so it is always there).
template <typename Item> Item rowItemBuiltFrom(const QList<Item>& items, const QUuid& id) {
    // Returns a copy, because the row keeps it as a fallback that must survive changes to the
    // list.
    for (const Item& item : items) {
        if (item.id == id)
            return item;
    }
    Item missing;
    missing.id = id;
    return missing;
}

} // namespace

UpdatesSection::UpdatesSection(ContentView& record, QWidget* parent) : SectionView(record, StateArea::updates, parent) {
    // The functions below hold on to this reference, so the record must outlive the section.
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
    // Kept in a member because spin updates this line alone. The glyph depends on the platform's
    // clock, which is read each time the text is worked out.
    m_barLine = addLine([this, &state] { return progressBarLine(state, this->record().platform().now()); });

    m_scanButton = new RetroButton(
        record,
        [&state] { return state.isCheckingUpdates ? QStringLiteral("Analyse...") : QStringLiteral("Tout vérifier"); },
        RetroButton::Style::prominent, this);
    m_scanButton->setPadding(14, 4);
    enableWhen(m_scanButton, [&state] { return !state.isCheckingUpdates; });
    connect(m_scanButton, &QAbstractButton::clicked, this, [&record] { record.updateScanAction(); });
    items()->addLayout(buttonRow({m_scanButton}));

    items()->addWidget(new RetroRule(record, 0.6, this));
    addLine([] { return QStringLiteral("PLATEFORMES:"); });
    items()->addWidget(sourceRows());
    items()->addWidget(new RetroRule(record, 0.6, this));
    addLine([] { return QStringLiteral("APPLICATIONS A METTRE A JOUR:"); });
    RetroText* none = addLine([] { return QStringLiteral("- AUCUNE MISE A JOUR DETECTEE"); });
    // Uses the same filter as the candidate rows below, so this line stands in exactly when they
    // have no ids to show.
    showWhen(none, [&state] { return pendingCandidates(state).isEmpty(); });
    items()->addWidget(candidateRows());

    // The spinner turns ten times a second while a scan runs, even when the progress does not move.
    setSpinnerInterval(100);
}

RowStack* UpdatesSection::sourceRows() {
    ContentView& record = this->record();
    const UpdatesState& state = record.updates();
    auto makeRow = [&record, &state](const QUuid& id, QWidget* parent) {
        auto* row = new QWidget(parent);
        QVBoxLayout* lines = bareColumn(row, 2);
        // Each line's function takes its own copy of this item as the fallback and has its own
        // `last`, starting at 0; mutable lets the function remember the place between calls.
        const UpdateSource built = rowItemBuiltFrom(state.updateSources, id);
        ::addLine(
            lines, record,
            [&state, built, last = qsizetype(0)]() mutable {
                return sourceHeadline(rowItemNow(state.updateSources, built, last));
            },
            18.2, 0.9);
        ::addLine(
            lines, record,
            [&state, built, last = qsizetype(0)]() mutable {
                return sourceDetailLine(rowItemNow(state.updateSources, built, last));
            },
            15.4, 0.75);
        return row;
    };
    // Only ids are handed over as the list; a new status or detail under the same id reaches the
    // row through its own functions.
    return new RowStack([&state] { return idsOf(state.updateSources); }, makeRow, this);
}

RowStack* UpdatesSection::candidateRows() {
    ContentView& record = this->record();
    const UpdatesState& state = record.updates();
    auto makeRow = [&record, &state](const QUuid& id, QWidget* parent) {
        auto* row = new QWidget(parent);
        const UpdateCandidate built = rowItemBuiltFrom(state.updateCatalog, id);
        ::addLine(bareColumn(row, 0), record, [&state, built, last = qsizetype(0)]() mutable {
            // Searches the whole catalog, not the pending list, so a candidate that no longer
            // needs an update is still found until its row is dropped.
            return candidateLine(rowItemNow(state.updateCatalog, built, last));
        });
        return row;
    };
    return new RowStack([&state] { return idsOf(pendingCandidates(state)); }, makeRow, this);
}

void UpdatesSection::refresh() {
    setSpinning(record().updates().isCheckingUpdates);
    SectionView::refresh();
}

void UpdatesSection::spin() {
    m_barLine->update();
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
    // NaN is caught first, since clamp would pass it through and converting it to an integer is
    // undefined.
    const double clamped = std::isnan(progress) ? 0.0 : std::clamp(progress, 0.0, 1.0);
    // The cast cuts off instead of rounding: 0.999 gives 99%, so 100% appears only at full
    // progress.
    return QStringLiteral("PROGRESSION.........: ") + QString::number(qint64(clamped * 100)) + QLatin1Char('%');
}

QString UpdatesSection::progressBarLine(const UpdatesState& state, const QDateTime& now) {
    // A blank holds the glyph's place while no scan runs.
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
