#pragma once

class QObject;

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
