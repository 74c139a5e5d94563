#include "app/views/FramedBox.h"

#include "app/ContentView.h"
#include "app/views/RetroStyle.h"

#include <QPainter>

FramedBox::FramedBox(ContentView& record, double borderOpacity, double borderWidth, QWidget* parent)
    : QWidget(parent), m_record(record), m_borderOpacity(borderOpacity), m_borderWidth(borderWidth) {
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

void FramedBox::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    QPen pen(RetroStyle::withOpacity(m_record.themeColor(), m_borderOpacity));
    pen.setWidthF(m_borderWidth);
    pen.setJoinStyle(Qt::MiterJoin);
    painter.setPen(pen);
    const double inset = m_borderWidth / 2;
    painter.drawRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset));
}
