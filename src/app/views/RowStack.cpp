#include "app/views/RowStack.h"

#include <QCoreApplication>
#include <QEvent>
#include <QSet>
#include <QTimer>
#include <QVBoxLayout>

namespace {

constexpr qsizetype rowsPerBlock = 48;
// At most this many rows are built in one turn of the event loop: a list of thousands shows its first screens at
// once and builds the rest in the turns that follow, instead of holding the window until all of them exist.
constexpr qsizetype rowsBuiltPerTurn = 240;
constexpr int defaultRowSpacing = 10;

QVBoxLayout* stackLayout(QWidget* owner, int spacing) {
    auto* layout = new QVBoxLayout(owner);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

} // namespace

template <typename Key>
KeyedRowStack<Key>::KeyedRowStack(Keys listed, RowFactory makeRow, QWidget* parent)
    : QWidget(parent), m_listed(std::move(listed)), m_makeRow(std::move(makeRow)), m_spacing(defaultRowSpacing) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    m_layout = stackLayout(this, m_spacing);
}

template <typename Key> void KeyedRowStack<Key>::setRowSpacing(int spacing) {
    m_spacing = spacing;
    m_layout->setSpacing(spacing);
    for (QWidget* each : std::as_const(m_blocks))
        each->layout()->setSpacing(spacing);
}

template <typename Key> void KeyedRowStack<Key>::refresh() {
    QList<Key> wanted;
    QSet<Key> seen;
    for (const Key& id : m_listed()) {
        if (!seen.contains(id)) { // a key listed twice gets one row
            seen.insert(id);
            wanted.append(id);
        }
    }
    dropRowsNotKept(wanted);
    const QList<Key> ready = rowsReadyThisTurn(wanted);
    if (ready != m_shown) {
        if (!followsPlacedOrder(ready))
            placeRows(ready);
        showListedRows(ready);
    }
    // A turn that only builds the rest leaves the rows built before it as the last refresh left them.
    for (const Key& id : m_continuing ? std::as_const(m_justBuilt) : ready)
        refreshTree(m_rows.value(id));
    m_justBuilt.clear();
    setVisible(!m_shown.isEmpty());
    if (ready.size() < wanted.size() && !m_buildingRest) {
        m_buildingRest = true;
        QTimer::singleShot(0, this, [this] {
            m_buildingRest = false;
            m_continuing = true;
            refresh();
            m_continuing = false;
        });
    }
}

template <typename Key> QList<Key> KeyedRowStack<Key>::rowsReadyThisTurn(const QList<Key>& wanted) const {
    QList<Key> ready;
    ready.reserve(wanted.size());
    qsizetype toBuild = rowsBuiltPerTurn;
    for (const Key& id : wanted) {
        if (m_rows.contains(id)) {
            ready.append(id);
        } else if (toBuild > 0) {
            --toBuild;
            ready.append(id);
        }
    }
    return ready;
}

template <typename Key> void KeyedRowStack<Key>::dropRowsNotKept(const QList<Key>& wanted) {
    QSet<Key> keep(wanted.cbegin(), wanted.cend());
    if (m_kept) {
        for (const Key& id : m_kept())
            keep.insert(id);
    }
    bool dropped = false;
    for (auto row = m_rows.begin(); row != m_rows.end();) {
        if (keep.contains(row.key())) {
            ++row;
            continue;
        }
        delete row.value();
        row = m_rows.erase(row);
        dropped = true;
    }
    if (dropped) {
        const auto gone = [this](const Key& id) { return !m_rows.contains(id); };
        m_placed.removeIf(gone);
        m_shown.removeIf(gone);
    }
}

template <typename Key> QWidget* KeyedRowStack<Key>::block(qsizetype index) {
    while (m_blocks.size() <= index) {
        auto* added = new QWidget(this);
        added->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        stackLayout(added, m_spacing);
        m_layout->addWidget(added);
        m_blocks.append(added);
    }
    return m_blocks[index];
}

// The listed rows first, in their order, then the kept ones in the order they had.
template <typename Key> void KeyedRowStack<Key>::placeRows(const QList<Key>& wanted) {
    QList<Key> placed = wanted;
    const QSet<Key> listed(wanted.cbegin(), wanted.cend());
    for (const Key& id : std::as_const(m_placed)) {
        if (!listed.contains(id))
            placed.append(id);
    }
    // Rows added under the ones in place (the next rows of a long list) leave those where they are.
    const bool appended =
        placed.size() >= m_placed.size() && std::equal(m_placed.cbegin(), m_placed.cend(), placed.cbegin());
    const qsizetype from = appended ? m_placed.size() : 0;
    if (!appended) {
        for (QWidget* each : std::as_const(m_blocks)) {
            while (QLayoutItem* item = each->layout()->takeAt(0))
                delete item;
        }
    }
    for (qsizetype index = from; index < placed.size(); ++index) {
        QWidget* target = block(index / rowsPerBlock);
        QWidget*& row = m_rows[placed[index]];
        if (!row) {
            row = m_makeRow(placed[index], target);
            m_justBuilt.append(placed[index]);
        } else if (row->parentWidget() != target)
            row->setParent(target); // hidden by the move; shown again below when listed
        target->layout()->addWidget(row);
    }
    m_placed = placed;
}

template <typename Key> void KeyedRowStack<Key>::showListedRows(const QList<Key>& wanted) {
    // Showing a widget lays out its parents at once: with the layouts off, thousands of rows shown by one change
    // cost one layout instead of one each.
    m_layout->setEnabled(false);
    for (QWidget* each : std::as_const(m_blocks))
        each->layout()->setEnabled(false);
    const QSet<Key> listed(wanted.cbegin(), wanted.cend());
    QSet<QWidget*> blocksInUse;
    for (const Key& id : std::as_const(m_placed)) {
        QWidget* row = m_rows.value(id);
        const bool shown = listed.contains(id);
        if (row->isHidden() == shown)
            row->setVisible(shown);
        if (shown)
            blocksInUse.insert(row->parentWidget());
    }
    // An empty block would add its spacing between two others.
    for (QWidget* each : std::as_const(m_blocks)) {
        const bool inUse = blocksInUse.contains(each);
        const bool showing = inUse && each->isHidden();
        if (each->isHidden() == inUse)
            each->setVisible(inUse);
        each->layout()->setEnabled(true);
        each->layout()->invalidate();
        // Shown with its layout off, a block misses the layout a show gives. If its last layout request came while
        // it was hidden, invalidate() asks for none, and at the size it had before nothing resizes it: its rows
        // would stay where they were made, on top of each other.
        if (showing)
            QCoreApplication::postEvent(each, new QEvent(QEvent::LayoutRequest));
    }
    m_layout->setEnabled(true);
    m_layout->invalidate();
    m_shown = wanted;
}

template <typename Key> bool KeyedRowStack<Key>::followsPlacedOrder(const QList<Key>& wanted) const {
    QHash<Key, qsizetype> position;
    position.reserve(m_placed.size());
    for (qsizetype index = 0; index < m_placed.size(); ++index)
        position.insert(m_placed[index], index);
    qsizetype previous = -1;
    for (const Key& id : wanted) {
        const qsizetype at = position.value(id, -1);
        if (at <= previous)
            return false;
        previous = at;
    }
    return true;
}

template class KeyedRowStack<QUuid>;
template class KeyedRowStack<QString>;
