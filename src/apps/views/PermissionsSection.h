#pragma once

#include "app/views/SectionView.h"

// The permissions section as a text-mode report: the administrator session's state, its buttons, and one row per
// permission check.
class PermissionsSection final : public SectionView {
    Q_OBJECT
public:
    explicit PermissionsSection(ContentView& record, QWidget* parent = nullptr);

private:
    QWidget* actionBar();
};
