#pragma once

#include "app/SidebarSection.h"

#include <QAbstractButton>

class ContentView;

// One sidebar entry: mark and upper-cased title, inverted (black on the theme colour) while its section is shown.
class SidebarRow final : public QAbstractButton {
    Q_OBJECT
public:
    SidebarRow(ContentView& record, SidebarSection section, QWidget* parent = nullptr);

    SidebarSection section() const { return m_section; }
    bool isSelectedRow() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ContentView& m_record;
    SidebarSection m_section;
};
