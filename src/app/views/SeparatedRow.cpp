#include "app/views/SeparatedRow.h"

#include "app/ContentView.h"
#include "app/views/RetroStyle.h"

#include <QPainter>
#include <QVBoxLayout>

SeparatedRow::SeparatedRow(ContentView& record, QWidget* parent) : QWidget(parent), m_record(record) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QVBoxLayout* SeparatedRow::lines() {
    if (!m_lines) {
        m_lines = new QVBoxLayout(this);
        m_lines->setContentsMargins(0, padding, 0, padding);
        m_lines->setSpacing(lineSpacing);
    }
    return m_lines;
}

void SeparatedRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(QRect(0, height() - 1, width(), 1), RetroStyle::withOpacity(m_record.themeColor(), 0.25));
}
