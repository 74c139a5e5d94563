#pragma once

#include "app/views/SeparatedRow.h"
#include "apps/StartupItem.h"

#include <optional>

class RetroButton;

// One startup item: its state, name and buttons, then the application it belongs to, its kind and its path. The
// item is looked up by its identifier at each refresh, so a toggle shows at once.
class StartupItemRow final : public SeparatedRow {
    Q_OBJECT
public:
    StartupItemRow(ContentView& record, const QUuid& id, QWidget* parent = nullptr);

    QUuid itemID() const { return m_id; }
    RetroButton* toggleButton() const { return m_toggle; }
    RetroButton* removeButton() const { return m_remove; }

private:
    // The item as the record holds it now; the last one seen when it is already gone.
    const StartupItem& item() const;

    QUuid m_id;
    mutable StartupItem m_lastSeen;
    mutable qsizetype m_lastIndex = 0;
    RetroButton* m_toggle;
    RetroButton* m_remove;
};
