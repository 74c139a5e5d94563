#include "apps/views/StartupItemRow.h"

#include "app/ContentView.h"
#include "app/views/BareLayout.h"
#include "app/views/RetroButton.h"
#include "app/views/RetroText.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

StartupItemRow::StartupItemRow(ContentView& record, const QUuid& id, QWidget* parent)
    : SeparatedRow(record, parent), m_id(id) {
    item();
    // The state and the name from the leading edge, the buttons against the trailing one.
    QHBoxLayout* top = bareRow(nullptr, lineSpacing);
    lines()->addLayout(top);
    RetroText* state = addLine(
        top, record, [this] { return item().enabled ? QStringLiteral("[ACTIF]") : QStringLiteral("[INACTIF]"); }, 15.4,
        0.9);
    state->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed); // a long name gives way, not this
    top->setAlignment(state, Qt::AlignVCenter);
    RetroText* name = addLine(
        top, record, [this] { return item().name.toUpper(); }, 16.8, 0.9);
    top->setAlignment(name, Qt::AlignVCenter);
    top->addStretch(1);
    m_toggle = new RetroButton(
        record, [this] { return item().enabled ? QStringLiteral("DÉSACTIVER") : QStringLiteral("ACTIVER"); },
        RetroButton::Style::bordered, this);
    connect(m_toggle, &QAbstractButton::clicked, this, [this] { m_record.setStartupItem(m_id, !item().enabled); });
    m_remove = new RetroButton(
        record, [] { return QStringLiteral("SUPPRIMER"); }, RetroButton::Style::bordered, this);
    m_remove->setDestructive(true);
    connect(m_remove, &QAbstractButton::clicked, this, [this] { m_record.removeStartupItem(m_id); });
    top->addWidget(m_toggle, 0, Qt::AlignVCenter);
    top->addWidget(m_remove, 0, Qt::AlignVCenter);

    addLine(
        lines(), record, [this] { return QStringLiteral("  APP...: ") + ContentView::startupAppName(item()); }, 15.4,
        0.82);
    addLine(
        lines(), record, [this] { return QStringLiteral("  SOURCE.: ") + item().source; }, 15.4, 0.78);
    RetroText* path = addLine(
        lines(), record, [this] { return QStringLiteral("  CHEMIN.: ") + item().path; }, 15.4, 0.72);
    path->setElideMode(Qt::ElideMiddle);
}

const StartupItem& StartupItemRow::item() const {
    // Every line of every row asks at each refresh: the place the item was found last is tried first, so a long
    // list is not searched once per line.
    const QList<StartupItem>& items = m_record.startup().startupItems;
    if (m_lastIndex < items.size() && items[m_lastIndex].id == m_id)
        return m_lastSeen = items[m_lastIndex];
    for (qsizetype index = 0; index < items.size(); ++index) {
        if (items[index].id == m_id) {
            m_lastIndex = index;
            m_lastSeen = items[index];
            break;
        }
    }
    return m_lastSeen;
}
