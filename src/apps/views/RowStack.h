#pragma once

#include "apps/views/Refreshable.h"

#include <QHash>
#include <QList>
#include <QUuid>
#include <QWidget>

#include <functional>

class QVBoxLayout;

// The rows of a list, one widget per identifier, stacked 10 apart in the order the record gives. A row whose
// identifier stays listed keeps its widget across refreshes; a row whose identifier left is deleted.
class RowStack final : public QWidget, public Refreshable {
    Q_OBJECT
public:
    using Identifiers = std::function<QList<QUuid>()>;
    using RowFactory = std::function<QWidget*(const QUuid& id, QWidget* parent)>;

    RowStack(Identifiers identifiers, RowFactory makeRow, QWidget* parent = nullptr);

    const QList<QUuid>& shownIdentifiers() const { return m_shown; }
    QWidget* rowFor(const QUuid& id) const { return m_rows.value(id); }

    void refresh() override;

private:
    Identifiers m_identifiers;
    RowFactory m_makeRow;
    QVBoxLayout* m_layout;
    QList<QUuid> m_shown;
    QHash<QUuid, QWidget*> m_rows;
};
