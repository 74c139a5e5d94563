/*
 * Builds the view of a section inside a frame and swaps frames in a container. showSection() first
 * looks for a frame already built for the section and makes one only if there is none, so each
 * section has at most one frame. A new frame is added to the container's layout, then builds its
 * view, which is refreshed at once. The container also sets the themed palette that the widgets
 * inside inherit.
 */
#include "shell/SectionFrame.h"

#include "app/ContentView.h"
#include "app/views/RecordWatch.h"
#include "app/views/RetroStyle.h"
#include "app/views/SectionView.h"
#include "apps/views/PermissionsSection.h"
#include "apps/views/StartupSection.h"
#include "apps/views/UninstallerSection.h"
#include "disk/views/CleaningSection.h"
#include "disk/views/DeepSearchSection.h"
#include "disk/views/StorageSection.h"
#include "shell/OptionsSection.h"
#include "telemetry/views/CockpitSection.h"
#include "updates/views/UpdatesSection.h"

#include <QPainter>
#include <QVBoxLayout>

SectionFrame::SectionFrame(ContentView& record, SidebarSection section, QWidget* parent)
    : FramedBox(record, 0.65, 1, parent), m_section(section), m_record(record) {
    setObjectName(SidebarSections::rawValue(section));
    auto* layout = new QVBoxLayout(this);
    layout->setAlignment(Qt::AlignLeft);
    const int padding = isBare() ? 0 : 12;
    // No minimum height of its own: it would replace the layout's, and the rows would shrink instead of scrolling.
    layout->setContentsMargins(padding, padding, padding, padding);
}

void SectionFrame::paintEvent(QPaintEvent* event) {
    // Without the base class's painting no box appears, which goes with the zero padding the
    // constructor gives a bare frame.
    if (!isBare())
        FramedBox::paintEvent(event);
}

namespace {

// The frame becomes the view's parent and so owns it. The switch has no default, which lets a
// compiler that checks enum switches point out a new section without a case.
SectionView* makeView(ContentView& record, SidebarSection section, SectionFrame& frame) {
    switch (section) {
    case SidebarSection::dashboard:
        return new CockpitSection(record, &frame);
    case SidebarSection::updates:
        return new UpdatesSection(record, &frame);
    case SidebarSection::uninstaller:
        return new UninstallerSection(record, &frame);
    case SidebarSection::startup:
        return new StartupSection(record, &frame);
    case SidebarSection::storage:
        return new StorageSection(record, &frame);
    case SidebarSection::malware:
        return new DeepSearchSection(record, &frame);
    case SidebarSection::cleaning:
        return new CleaningSection(record, &frame);
    case SidebarSection::permissions:
        return new PermissionsSection(record, &frame);
    case SidebarSection::options:
        return new OptionsSection(record, &frame);
    }
    return new PermissionsSection(record, &frame); // not reached: every section is listed above
}

} // namespace

// To be called once per frame: a second call would add another view below the first.
void SectionFrame::build() {
    m_view = makeView(m_record, m_section, *this);
    layout()->addWidget(m_view);
    m_view->refreshNow();
}

SectionContainer::SectionContainer(ContentView& record, QWidget* parent) : QWidget(parent), m_record(record) {
    setFont(RetroStyle::font());
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->setSpacing(0);
    onAreasChanged(record, this, StateArea::settings, [this] { applyTheme(); });
    applyTheme();
}

void SectionContainer::applyTheme() {
    const QColor accent = m_record.themeColor();
    // A settings change that leaves the colour alone stops here, which spares the children a
    // palette update. The first call gets through because m_themeColour starts as an invalid
    // QColor, unequal to any valid one.
    if (accent == m_themeColour)
        return;
    m_themeColour = accent;
    const QColor text = RetroStyle::withOpacity(accent, 0.9);
    // Starting from the current palette keeps the colours of the roles not set below.
    QPalette colours = palette();
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText, QPalette::Highlight})
        colours.setColor(role, text);
    colours.setColor(QPalette::HighlightedText, Qt::black);
    setPalette(colours);
}

void SectionContainer::showSection(SidebarSection section) {
    if (m_frame && m_frame->section() == section)
        return;
    // A section is built on its first visit and kept: coming back to it shows its rows as they are, re-read from
    // the record, instead of building thousands of widgets again.
    SectionFrame* shown = nullptr;
    for (SectionFrame* kept : std::as_const(m_frames)) {
        if (kept->section() == section)
            shown = kept;
    }
    // Hidden before the next frame comes in, since a layout gives no room to a hidden widget and
    // the two would otherwise share the space.
    if (m_frame)
        m_frame->hide();
    if (!shown) {
        shown = new SectionFrame(m_record, section, this);
        m_frames.append(shown);
        layout()->addWidget(shown);
        shown->build();
    }
    m_frame = shown;
    // A kept frame was hidden when its section was left and would stay so without this.
    m_frame->show();
}

void SectionContainer::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QPen border(RetroStyle::withOpacity(m_record.themeColor(), 0.65));
    border.setWidthF(1);
    border.setJoinStyle(Qt::MiterJoin);
    painter.setPen(border);
    // A pen 1 wide straddles its path, so the half-pixel inset keeps the whole line inside: at
    // width 200 the sides run at 0.5 and 199.5 and cover the outermost pixels.
    painter.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
}
