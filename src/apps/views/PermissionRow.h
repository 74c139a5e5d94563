#pragma once

#include "apps/PermissionCheck.h"
#include "apps/views/SeparatedRow.h"

class TextModeButton;

// One permission check: its title, its state, what it is for, and the buttons that open the settings panes.
class PermissionRow final : public SeparatedRow {
    Q_OBJECT
public:
    PermissionRow(ContentView& record, const PermissionCheck& check, QWidget* parent = nullptr);

    PermissionKind kind() const { return m_check.kind; }
    TextModeButton* settingsButton() const { return m_settings; }
    // Only on the full disk access row.
    TextModeButton* fullDiskAccessButton() const { return m_fullDiskAccess; }

private:
    PermissionState state() const;

    PermissionCheck m_check;
    TextModeButton* m_settings;
    TextModeButton* m_fullDiskAccess = nullptr;
};
