#pragma once

#include "app/views/SectionView.h"

// The startup section as a text-mode report: the inventory's counters, its refresh button, and one block per
// startup item with its own buttons.
class StartupSection final : public SectionView {
    Q_OBJECT
public:
    explicit StartupSection(ContentView& record, QWidget* parent = nullptr);

private:
    QWidget* refreshBar();
};
