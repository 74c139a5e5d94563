#include "shell/LeftColumn.h"

#include "app/ContentView.h"
#include "app/views/RetroRule.h"
#include "app/views/RetroStyle.h"
#include "app/views/RetroText.h"
#include "console/views/LiveGlyphRain.h"
#include "console/views/MatrixGlyphRainPanel.h"
#include "shell/CommandLineBox.h"
#include "shell/SidebarRow.h"
#include "shell/SoundSwitchRow.h"

#include <QPainter>
#include <QVBoxLayout>

LeftColumn::LeftColumn(ContentView& record, QWidget* parent) : FramedBox(record, 0.75, 1.2, parent) {
    setFixedWidth(260);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(8);

    addLine(layout, record, &LeftColumn::bannerText, 19.6, 0.95);
    addLine(
        layout, record, [] { return QStringLiteral("CONSOLE SYSTÈME"); }, 15.4, 0.72);
    layout->addSpacing(4);
    for (SidebarSection section : SidebarSections::all) {
        auto* row = new SidebarRow(record, section, this);
        row->setObjectName(SidebarSections::rawValue(section));
        m_rows.append(row);
        layout->addWidget(row);
    }
    layout->addWidget(makeLiveGlyphRainPanel(record, this), 1);
    layout->addWidget(new RetroRule(record, 0.45, this));
    addLine(
        layout, record, [] { return QStringLiteral("MINI-CLI (DOS/AMIGA)"); }, 15.4, 0.95);
    m_history = new CommandHistoryBox(record, this);
    layout->addWidget(m_history);
    m_commandField = new CommandField(record, this);
    layout->addWidget(m_commandField);
    m_soundSwitch = new SoundSwitchRow(record, this);
    layout->addWidget(m_soundSwitch);
}

QString LeftColumn::bannerText() {
    return QStringLiteral("TIDEWRIGHT OS v") + ContentView::appVersionText();
}
