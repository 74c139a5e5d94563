#pragma once

#include "app/views/Refreshable.h"

#include <QHash>
#include <QUuid>
#include <QWidget>

class ContentView;
class InstalledAppRow;
class RowStack;
class RetroText;

// One of the uninstaller's two lists of the applications the search lets through: the ticked ones, under their
// title and over a rule, shown only when there are any; or the others, with a line saying why the list is empty.
class InstalledAppList final : public QWidget, public Refreshable {
    Q_OBJECT
public:
    enum class Part { selected, unselected };
    InstalledAppList(ContentView& record, Part part, QWidget* parent = nullptr);

    Part part() const { return m_part; }
    QList<InstalledAppRow*> rows() const;
    // The line shown instead of rows; empty while rows are shown.
    QString emptyListText() const;

    void refresh() override;

private:
    ContentView& m_record;
    Part m_part;
    RowStack* m_rows;
    RetroText* m_emptyLine = nullptr;
    QHash<QUuid, qsizetype> m_inventoryIndex; // where each application is in the inventory
};
