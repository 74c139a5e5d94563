#pragma once

#include "app/views/Refreshable.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QUuid>
#include <QWidget>

#include <functional>

class QVBoxLayout;

// The rows of a list, one widget per key, stacked in the order the record gives, 10 apart unless set otherwise. A
// row is built once: while its key stays listed it keeps its widget, and while it is only kept (a search hides it
// for now) its widget waits hidden. A row whose key is neither listed nor kept is deleted. Only the rows shown are
// refreshed. A few hundred rows are built per turn of the event loop; a longer list gets the rest in the turns that
// follow. The keys are the record's identifiers (RowStack) or names (KeyedRowStack<QString>).
template <typename Key> class KeyedRowStack : public QWidget, public Refreshable {
public:
    using Keys = std::function<QList<Key>()>;
    using RowFactory = std::function<QWidget*(const Key& key, QWidget* parent)>;

    KeyedRowStack(Keys listed, RowFactory makeRow, QWidget* parent = nullptr);

    // The keys whose rows stay built while they are not listed; none unless set.
    void setKept(Keys kept) { m_kept = std::move(kept); }
    void setRowSpacing(int spacing);

    const QList<Key>& shownIdentifiers() const { return m_shown; }
    QWidget* rowFor(const Key& key) const { return m_rows.value(key); }

    void refresh() override;
    bool refreshesItsChildren() const override { return true; }

private:
    void dropRowsNotKept(const QList<Key>& wanted);
    void placeRows(const QList<Key>& wanted);
    void showListedRows(const QList<Key>& wanted);
    bool followsPlacedOrder(const QList<Key>& wanted) const;
    // The listed keys whose rows exist, and the first ones of those still to build this turn.
    QList<Key> rowsReadyThisTurn(const QList<Key>& wanted) const;
    QWidget* block(qsizetype index);

    Keys m_listed;
    Keys m_kept;
    RowFactory m_makeRow;
    int m_spacing;
    QVBoxLayout* m_layout;
    QList<Key> m_shown;
    QList<Key> m_placed; // the rows in the blocks, top to bottom: the shown ones and the kept hidden ones
    QHash<Key, QWidget*> m_rows;
    // The rows sit in blocks of a few dozen: Qt walks a widget's later siblings when it paints or moves it, which
    // would cost thousands of steps per row in one flat list.
    QList<QWidget*> m_blocks;
    bool m_buildingRest = false; // a turn that builds the rows still missing is on its way
    bool m_continuing = false;   // this refresh is such a turn
    QList<Key> m_justBuilt;      // the rows this refresh built
};

extern template class KeyedRowStack<QUuid>;
extern template class KeyedRowStack<QString>;

// The rows of a list of the record's items, keyed by their identifiers.
class RowStack final : public KeyedRowStack<QUuid> {
    Q_OBJECT
public:
    using KeyedRowStack<QUuid>::KeyedRowStack;
};
