#pragma once

#include "app/views/Refreshable.h"

#include <QHash>
#include <QList>
#include <QUuid>
#include <QWidget>

#include <functional>

class QVBoxLayout;

// The rows of a list, one widget per identifier, stacked 10 apart in the order the record gives. A row is built
// once: while its identifier stays listed it keeps its widget, and while it is only kept (a search hides it for
// now) its widget waits hidden. A row whose identifier is neither listed nor kept is deleted. Only the rows shown
// are refreshed. A few hundred rows are built per turn of the event loop; a longer list gets the rest in the turns
// that follow.
class RowStack final : public QWidget, public Refreshable {
    Q_OBJECT
public:
    using Identifiers = std::function<QList<QUuid>()>;
    using RowFactory = std::function<QWidget*(const QUuid& id, QWidget* parent)>;

    RowStack(Identifiers identifiers, RowFactory makeRow, QWidget* parent = nullptr);

    // The identifiers whose rows stay built while they are not listed; none unless set.
    void setKept(Identifiers kept) { m_kept = std::move(kept); }

    const QList<QUuid>& shownIdentifiers() const { return m_shown; }
    QWidget* rowFor(const QUuid& id) const { return m_rows.value(id); }

    void refresh() override;
    bool refreshesItsChildren() const override { return true; }

private:
    void dropRowsNotKept(const QList<QUuid>& wanted);
    void placeRows(const QList<QUuid>& wanted);
    void showListedRows(const QList<QUuid>& wanted);
    bool followsPlacedOrder(const QList<QUuid>& wanted) const;
    // The listed identifiers whose rows exist, and the first ones of those still to build this turn.
    QList<QUuid> rowsReadyThisTurn(const QList<QUuid>& wanted) const;
    QWidget* block(qsizetype index);

    Identifiers m_identifiers;
    Identifiers m_kept;
    RowFactory m_makeRow;
    QVBoxLayout* m_layout;
    QList<QUuid> m_shown;
    QList<QUuid> m_placed; // the rows in the blocks, top to bottom: the shown ones and the kept hidden ones
    QHash<QUuid, QWidget*> m_rows;
    // The rows sit in blocks of a few dozen: Qt walks a widget's later siblings when it paints or moves it, which
    // would cost thousands of steps per row in one flat list.
    QList<QWidget*> m_blocks;
    bool m_buildingRest = false; // a turn that builds the rows still missing is on its way
    bool m_continuing = false;   // this refresh is such a turn
    QList<QUuid> m_justBuilt;    // the rows this refresh built
};
