#pragma once

#include "app/views/SectionView.h"
#include "apps/UninstallSearch.h"

// The uninstaller as a text-mode report: the inventory's counters, the buttons, the name search, then the ticked
// applications the search lets through over the others.
class UninstallerSection final : public SectionView {
    Q_OBJECT
public:
    explicit UninstallerSection(ContentView& record, QWidget* parent = nullptr);

protected:
    void refresh() override;

private:
    // Drawn once per refresh for both lists: the search runs over the whole inventory.
    UninstallerLists m_lists;
};
