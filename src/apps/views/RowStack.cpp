#include "apps/views/RowStack.h"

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
    for (const QUuid& id : m_identifiers()) {
        if (!wanted.contains(id)) // an identifier listed twice gets one row
            wanted.append(id);
    }
    if (wanted == m_shown)
        return;
    QHash<QUuid, QWidget*> kept;
    for (const QUuid& id : std::as_const(wanted)) {
        QWidget* row = m_rows.take(id);
        kept.insert(id, row ? row : m_makeRow(id, this));
    }
    for (QWidget* gone : std::as_const(m_rows))
        delete gone;
    m_rows = kept;
    while (QLayoutItem* item = m_layout->takeAt(0))
        delete item;
    for (const QUuid& id : std::as_const(wanted))
        m_layout->addWidget(m_rows.value(id));
    m_shown = wanted;
    setVisible(!m_shown.isEmpty());
}
