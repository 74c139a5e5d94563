#pragma once

#include "app/SidebarSection.h"
#include "app/views/FramedBox.h"

class SectionView;

// What a section is drawn in: a black box (border 0.65, padding 12) around the section's view. The cleaning
// section's view stands bare, with no box of its own. Neither the frame nor the view aligns its items to the top:
// an aligned layout gives a wrapped text only the height of its one-line size hint, cutting its other lines.
class SectionFrame final : public FramedBox {
    Q_OBJECT
public:
    SectionFrame(ContentView& record, SidebarSection section, QWidget* parent = nullptr);

    SidebarSection section() const { return m_section; }
    bool isBare() const { return m_section == SidebarSection::cleaning; }
    // The section's view, once built.
    SectionView* view() const { return m_view; }
    // Builds the section's view and reads the record for it.
    void build();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    SidebarSection m_section;
    ContentView& m_record;
    SectionView* m_view = nullptr;
};

// The section container around the frame: padding 10 and a border at 0.65, over the scanlines. The section
// views inside inherit its font, its text colour and its tint.
class SectionContainer final : public QWidget {
    Q_OBJECT
public:
    explicit SectionContainer(ContentView& record, QWidget* parent = nullptr);

    SectionFrame* frame() const { return m_frame; }
    void showSection(SidebarSection section);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void applyTheme();

    ContentView& m_record;
    SectionFrame* m_frame = nullptr;
    QList<SectionFrame*> m_frames; // every section built so far, only the selected one shown
    QColor m_themeColour;
};
