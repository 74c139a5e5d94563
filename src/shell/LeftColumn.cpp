#include "shell/LeftColumn.h"

#include "app/ContentView.h"
#include "app/views/RecordWatch.h"
#include "app/views/RetroCss.h"
#include "app/views/RetroRule.h"
#include "app/views/RetroStyle.h"
#include "app/views/RetroText.h"
#include "console/views/LiveGlyphRain.h"
#include "console/views/MatrixGlyphRainPanel.h"
#include "shell/CommandLineBox.h"
#include "shell/SidebarRow.h"
#include "shell/SoundSwitchRow.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace {
// The scroll area stays clear of the 1.2-wide border, so scrolled items never draw over it.
constexpr int borderInset = 2;
constexpr int padding = 12;
} // namespace

LeftColumn::LeftColumn(ContentView& record, QWidget* parent) : FramedBox(record, 0.75, 1.2, parent) {
    setFixedWidth(260);
    auto* frame = new QVBoxLayout(this);
    frame->setContentsMargins(borderInset, borderInset, borderInset, borderInset);
    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_scroll->setFocusPolicy(Qt::NoFocus); // the single-key shortcuts keep the keyboard
    m_scroll->viewport()->setAutoFillBackground(false);
    frame->addWidget(m_scroll);
    auto* content = new QWidget(m_scroll);
    content->setObjectName(QStringLiteral("leftColumnContent"));

    m_stack = new QVBoxLayout(content);
    const int inside = padding - borderInset;
    m_stack->setContentsMargins(inside, inside, inside, inside);
    m_stack->setSpacing(8);
    addLine(m_stack, record, &LeftColumn::bannerText, 19.6, 0.95);
    addLine(
        m_stack, record, [] { return QStringLiteral("CONSOLE SYSTÈME"); }, 15.4, 0.72);
    m_stack->addSpacing(4);
    for (SidebarSection section : SidebarSections::all) {
        auto* row = new SidebarRow(record, section, content);
        row->setObjectName(SidebarSections::rawValue(section));
        m_rows.append(row);
        m_stack->addWidget(row);
    }
    m_rain = makeLiveGlyphRainPanel(record, content);
    m_stack->addWidget(m_rain, 1);
    // Takes the rain's room while the rain is hidden, so no other item grows into it.
    m_stack->addStretch(0);
    m_stack->addWidget(new RetroRule(record, 0.45, content));
    addLine(
        m_stack, record, [] { return QStringLiteral("MINI-CLI (DOS/AMIGA)"); }, 15.4, 0.95);
    m_history = new CommandHistoryBox(record, content);
    m_stack->addWidget(m_history);
    m_commandField = new CommandField(record, content);
    m_stack->addWidget(m_commandField);
    m_soundSwitch = new SoundSwitchRow(record, content);
    m_stack->addWidget(m_soundSwitch);

    m_scroll->setWidget(content);
    // setWidget() makes the content fill its background; the column's own black shows through.
    content->setAutoFillBackground(false);

    auto restyleScrollBar = [bar = m_scroll->verticalScrollBar(), &record, styled = QColor()]() mutable {
        const QColor accent = record.themeColor();
        if (accent == styled)
            return; // re-polishing on every state change would be wasted work
        styled = accent;
        bar->setStyleSheet(RetroCss::scrollBar(accent));
    };
    restyleScrollBar();
    onAreasChanged(record, m_scroll, StateArea::settings, restyleScrollBar);
}

QString LeftColumn::bannerText() {
    return QStringLiteral("TIDEWRIGHT OS v") + ContentView::appVersionText();
}

void LeftColumn::resizeEvent(QResizeEvent* event) {
    FramedBox::resizeEvent(event);
    fitGlyphRain();
}

// A rain shorter than its two rows of glyphs reads as an empty strip: it shows whole or not at all, and gives its
// room (with its gap) before the other items have to scroll.
void LeftColumn::fitGlyphRain() {
    const int rainRoom = m_rain->minimumHeight() + m_stack->spacing();
    const int needed = m_stack->minimumSize().height() + (m_rain->isHidden() ? rainRoom : 0);
    const bool fits = height() - 2 * borderInset >= needed;
    if (fits == !m_rain->isHidden())
        return;
    m_rain->setHidden(!fits);
    m_stack->setStretch(m_stack->indexOf(m_rain) + 1, fits ? 0 : 1);
}
