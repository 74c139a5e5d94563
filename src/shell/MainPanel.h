#pragma once

#include "app/SidebarSection.h"

#include <QWidget>

#include <optional>

class ContentView;
class QScrollArea;
class SectionContainer;
class SectionHeader;

// The main panel: the header box over a scroll area that shows the selected section in its frame.
class MainPanel final : public QWidget {
    Q_OBJECT
public:
    explicit MainPanel(ContentView& record, QWidget* parent = nullptr);

    SectionHeader* header() const { return m_header; }
    SectionContainer* sectionContainer() const { return m_container; }
    QScrollArea* scrollArea() const { return m_scroll; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refresh();

    ContentView& m_record;
    SectionHeader* m_header;
    QScrollArea* m_scroll;
    SectionContainer* m_container;
    std::optional<SidebarSection> m_shownSection;
    QString m_theme;
    QPoint m_pressPosition;
    bool m_pressed = false;
    bool m_dragging = false;
};
