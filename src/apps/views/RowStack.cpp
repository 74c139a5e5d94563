/*
 * Keeps one child widget per identifier and brings the widgets in line with the current list. A
 * refresh removes duplicates, deletes rows neither listed nor kept, places or shows what differs,
 * then refreshes the listed rows. m_rows finds a widget by identifier, m_placed holds the layout
 * order including hidden rows, and m_shown holds the listed identifiers; the first two must name
 * the same rows.
 */
#include "apps/views/RowStack.h"

#include <QSet>
#include <QVBoxLayout>

RowStack::RowStack(Identifiers identifiers, RowFactory makeRow, QWidget* parent)
    : QWidget(parent), m_identifiers(std::move(identifiers)), m_makeRow(std::move(makeRow)) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(10);
}

void RowStack::refresh() {
    QList<QUuid> wanted;
    QSet<QUuid> seen;
    for (const QUuid& id : m_identifiers()) {
        if (!seen.contains(id)) { // an identifier listed twice gets one row
            seen.insert(id);
            wanted.append(id);
        }
    }
    dropRowsNotKept(wanted);
    if (wanted != m_shown)
        placeRows(wanted);
    for (const QUuid& id : std::as_const(wanted))
        refreshTree(m_rows.value(id));
    setVisible(!m_shown.isEmpty());
}

void RowStack::dropRowsNotKept(const QList<QUuid>& wanted) {
    QSet<QUuid> keep(wanted.cbegin(), wanted.cend());
    if (m_kept) {
        for (const QUuid& id : m_kept())
            keep.insert(id);
    }
    for (auto row = m_rows.begin(); row != m_rows.end();) {
        if (keep.contains(row.key())) {
            ++row;
            continue;
        }
        delete row.value();
        // Leaves both containers together with the widget: placeRows() looks up each placed
        // identifier and uses the row it finds.
        m_placed.removeOne(row.key());
        row = m_rows.erase(row);
    }
}

void RowStack::placeRows(const QList<QUuid>& wanted) {
    if (!followsPlacedOrder(wanted)) {
        // The listed rows first, in their order, then the kept ones, hidden, in the order they had.
        QList<QUuid> placed = wanted;
        const QSet<QUuid> listed(wanted.cbegin(), wanted.cend());
        for (const QUuid& id : std::as_const(m_placed)) {
            if (!listed.contains(id))
                placed.append(id);
        }
        // Deleting a layout item leaves its widget alive, so the existing rows can be added again
        // below.
        while (QLayoutItem* item = m_layout->takeAt(0))
            delete item;
        for (const QUuid& id : std::as_const(placed)) {
            QWidget*& row = m_rows[id];
            if (!row)
                row = m_makeRow(id, this);
            m_layout->addWidget(row);
        }
        m_placed = placed;
    }
    // Showing a widget lays out its parent at once: with the layout off, thousands of rows shown by one change
    // cost one layout instead of one each.
    m_layout->setEnabled(false);
    const QSet<QUuid> listed(wanted.cbegin(), wanted.cend());
    for (const QUuid& id : std::as_const(m_placed)) {
        QWidget* row = m_rows.value(id);
        const bool shown = listed.contains(id);
        // isHidden() is the row's own flag, so the test also holds while the stack itself is
        // hidden for being empty.
        if (row->isHidden() == shown)
            row->setVisible(shown);
    }
    m_layout->setEnabled(true);
    m_layout->invalidate();
    m_shown = wanted;
}

// True when the wanted rows already stand at rising layout positions, so that changing visibility
// is enough. With A, B, C placed, the list A, C gives 0, 2 and passes; C, A gives 2, 0 and fails.
// An unknown identifier gives -1, which is not above previous, and so forces a new placement.
bool RowStack::followsPlacedOrder(const QList<QUuid>& wanted) const {
    QHash<QUuid, qsizetype> position;
    position.reserve(m_placed.size());
    for (qsizetype index = 0; index < m_placed.size(); ++index)
        position.insert(m_placed[index], index);
    qsizetype previous = -1;
    for (const QUuid& id : wanted) {
        const qsizetype at = position.value(id, -1);
        if (at <= previous)
            return false;
        previous = at;
    }
    return true;
}
