#include "shell/RootView.h"

#include "app/ContentView.h"
#include "app/views/RecordWatch.h"
#include "app/views/RetroScanlines.h"
#include "app/views/RetroStyle.h"
#include "console/views/ConsoleOverlays.h"
#include "shell/CommandLineBox.h"
#include "shell/DonationPanel.h"
#include "shell/KeyboardShortcutButtons.h"
#include "shell/LeftColumn.h"
#include "shell/MainPanel.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPalette>

namespace {
// Dark scheme for the whole window, tinted with the theme colour at 0.9: every widget that does not pick its own
// colours (fields, scroll bars, check boxes, selections) draws light-on-black in the accent.
QPalette darkTintedPalette(const QColor& accent) {
    const QColor tint = RetroStyle::withOpacity(accent, 0.9);
    QPalette colours;
    for (auto role : {QPalette::Window, QPalette::Base, QPalette::AlternateBase, QPalette::Button,
                      QPalette::ToolTipBase, QPalette::Shadow})
        colours.setColor(role, Qt::black);
    for (auto role :
         {QPalette::WindowText, QPalette::Text, QPalette::ButtonText, QPalette::ToolTipText, QPalette::BrightText})
        colours.setColor(role, QColor(235, 235, 235));
    colours.setColor(QPalette::PlaceholderText, QColor(140, 140, 140));
    for (auto role : {QPalette::Light, QPalette::Midlight, QPalette::Mid, QPalette::Dark})
        colours.setColor(role, RetroStyle::withOpacity(accent, 0.35));
    colours.setColor(QPalette::Highlight, tint);
    colours.setColor(QPalette::HighlightedText, Qt::black);
    colours.setColor(QPalette::Link, tint);
    colours.setColor(QPalette::LinkVisited, tint);
    return colours;
}
} // namespace

RootView::RootView(ContentView& record, QWidget* parent) : QWidget(parent), m_record(record) {
    setFont(RetroStyle::font());
    // A click anywhere outside a text field (a sidebar row, the panel) lands the keyboard focus here, out of the
    // command field, so the single-key shortcuts work again.
    setFocusPolicy(Qt::ClickFocus);
    applyTint();
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 16, 16, 16);
    row->setSpacing(12);
    auto* column = new LeftColumn(record, this);
    row->addWidget(column);
    row->addWidget(new MainPanel(record, this), 1);
    KeyboardShortcutButtons::install(this, record);
    new DonationPanelPresenter(record, this);
    // The console's full-window layers, the rain above the prank.
    new FormatPanicOverlay(record, this);
    new MatrixFullscreenOverlay(record, column->commandField()->lineEdit(), this);
    // The frame shows the section rows, the theme and the sound switch; the sections repaint themselves.
    onAreasChanged(record, this, StateArea::shell | StateArea::settings, [this] {
        applyTint();
        update();
    });
}

void RootView::applyTint() {
    const QColor accent = m_record.themeColor();
    if (accent == m_tintedWith)
        return; // re-polishing every child on each state change would be wasted work
    m_tintedWith = accent;
    setPalette(darkTintedPalette(accent));
}

void RootView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    RetroScanlines::paint(painter, rect(), m_record.themeColor());
}
