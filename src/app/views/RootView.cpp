#include "app/views/RootView.h"

#include "app/ContentView.h"
#include "app/views/KeyboardShortcutButtons.h"
#include "app/views/LeftColumn.h"
#include "app/views/MainPanel.h"
#include "app/views/RetroScanlines.h"
#include "app/views/RetroStyle.h"

#include <QHBoxLayout>
#include <QPainter>

RootView::RootView(ContentView& record, QWidget* parent) : QWidget(parent), m_record(record) {
    setFont(RetroStyle::font());
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 16, 16, 16);
    row->setSpacing(12);
    row->addWidget(new LeftColumn(record, this));
    row->addWidget(new MainPanel(record, this), 1);
    KeyboardShortcutButtons::install(this, record);
    connect(&record, &ContentView::changed, this, qOverload<>(&QWidget::update));
}

void RootView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    RetroScanlines::paint(painter, rect(), m_record.themeColor());
}
