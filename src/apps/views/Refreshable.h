#pragma once

#include "app/StateArea.h"

class ContentView;
class QObject;
class QWidget;

// A widget of the apps sections that re-reads the record when told to.
class Refreshable {
public:
    virtual ~Refreshable() = default;
    virtual void refresh() = 0;
};

// Refreshes every Refreshable widget under `root`, a parent before its children, so that a list can replace its
// rows before the rows are asked.
void refreshTree(QObject* root);

// Refreshes the tree under `root` now and after each change of the record that touched one of `areas`, for as
// long as `root` exists.
void refreshOnAreasChanged(ContentView& record, QWidget* root, StateAreas areas);
