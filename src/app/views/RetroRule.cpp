#include "app/views/RetroRule.h"

#include "app/ContentView.h"
#include "app/views/RetroStyle.h"

#include <QPainter>

RetroRule::RetroRule(ContentView& record, double opacity, QWidget* parent)
    : RetroRule([&record, opacity] { return RetroStyle::withOpacity(record.themeColor(), opacity); }, parent) {}

RetroRule::RetroRule(std::function<QColor()> colour, QWidget* parent) : QWidget(parent), m_colour(std::move(colour)) {
    setFixedHeight(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void RetroRule::paintEvent(QPaintEvent*) {
    QPainter(this).fillRect(rect(), m_colour());
}
