/*
 * Paints a rule one pixel high over its full width, reading the theme colour from the record at
 * each paint, so a repaint follows a theme change.
 */
#include "apps/views/TextModeDivider.h"

#include "app/ContentView.h"
#include "app/views/RetroStyle.h"

#include <QPainter>

TextModeDivider::TextModeDivider(ContentView& record, QWidget* parent) : QWidget(parent), m_record(record) {
    setFixedHeight(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void TextModeDivider::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), RetroStyle::withOpacity(m_record.themeColor(), 0.6));
}
