#include "telemetry/views/CockpitPanel.h"

#include "app/views/RetroText.h"
#include "telemetry/views/CockpitColours.h"

#include <QPainter>
#include <QVBoxLayout>

CockpitPanel::CockpitPanel(ContentView& record, const CockpitColours& colours, const QString& title, QWidget* parent)
    : QWidget(parent), m_colours(colours), m_title(title) {
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // The panel covers its whole rectangle, so a redraw inside it never reaches the widgets behind it.
    setAttribute(Qt::WA_OpaquePaintEvent);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->setSpacing(5);
    addLine(
        layout, record, [title] { return title; }, 15.4)
        ->setColourSource([&colours] { return colours.theme(); });
    m_content = new QVBoxLayout;
    m_content->setContentsMargins(0, 0, 0, 0);
    m_content->setSpacing(0);
    layout->addLayout(m_content);
    layout->addStretch(1);
}

void CockpitPanel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    painter.setPen(QPen(m_colours.theme(0.55), 1));
    painter.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
}
