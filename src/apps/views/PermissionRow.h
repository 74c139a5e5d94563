#pragma once

#include "app/views/SeparatedRow.h"
#include "apps/PermissionCheck.h"

class RetroButton;

// One permission check: its title, its state, what it is for, and the buttons that open the settings panes.
class PermissionRow final : public SeparatedRow {
    Q_OBJECT
public:
    PermissionRow(ContentView& record, const PermissionCheck& check, QWidget* parent = nullptr);

    PermissionKind kind() const { return m_check.kind; }
    RetroButton* settingsButton() const { return m_settings; }
    // Only on the full disk access row.
    RetroButton* fullDiskAccessButton() const { return m_fullDiskAccess; }

private:
    PermissionState state() const;

    PermissionCheck m_check;
    RetroButton* m_settings;
    RetroButton* m_fullDiskAccess = nullptr;
};
