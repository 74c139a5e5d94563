#pragma once

#include "app/StateArea.h"

class ContentView;
class QObject;
class QWidget;

// A widget of the sections that re-reads the record when told to.
class Refreshable {
public:
    virtual ~Refreshable() = default;
    virtual void refresh() = 0;
    // True when refresh() already refreshed the widgets under it that need it (a list refreshes the rows it shows
    // and leaves the hidden ones alone).
    virtual bool refreshesItsChildren() const { return false; }
};

// Refreshes every Refreshable widget under `root`, a parent before its children, so that a list can replace its
// rows before the rows are asked.
void refreshTree(QObject* root);

// Refreshes the tree under `root` now and after each change of the record that touched one of `areas`, for as
// long as `root` exists, and repaints `root` after each of these refreshes. While `root` is hidden (a section not
// selected) the changes only mark it stale; it is refreshed when it shows again.
void refreshOnAreasChanged(ContentView& record, QWidget* root, StateAreas areas);
