#pragma once

#include <QWidget>

class ContentView;
class InstalledAppRow;
class RowStack;
class RetroText;
struct UninstallerLists;

// One of the uninstaller's two lists of the applications the search lets through: the ticked ones, under their
// title and over a rule, shown only when there are any; or the others, with a line saying why the list is empty.
// It shows the lists its section drew from the record at its last refresh.
class InstalledAppList final : public QWidget {
    Q_OBJECT
public:
    enum class Part { selected, unselected };
    InstalledAppList(ContentView& record, const UninstallerLists& lists, Part part, QWidget* parent = nullptr);

    Part part() const { return m_part; }
    QList<InstalledAppRow*> rows() const;
    // The line shown instead of rows; empty while rows are shown.
    QString emptyListText() const;

private:
    QWidget* makeRow(const QUuid& id, QWidget* parent);

    ContentView& m_record;
    Part m_part;
    RowStack* m_rows;
    RetroText* m_emptyLine = nullptr;
    qsizetype m_lastBuiltAt = 0; // where in the inventory the last row built was found
};
