#include "app/views/RetroText.h"

#include "app/ContentView.h"
#include "app/views/RetroStyle.h"

#include <QPainter>

RetroText::RetroText(ContentView& record, TextSource text, double fontSize, double opacity, QWidget* parent)
    : QWidget(parent), m_record(record), m_text(std::move(text)), m_opacity(opacity) {
    setFont(RetroStyle::font(fontSize));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

QSize RetroText::sizeHint() const {
    const QFontMetrics metrics(font());
    return {metrics.horizontalAdvance(m_text()), metrics.height()};
}

QSize RetroText::minimumSizeHint() const {
    return {0, QFontMetrics(font()).height()};
}

void RetroText::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(RetroStyle::withOpacity(m_record.themeColor(), m_opacity));
    const QString elided = QFontMetrics(font()).elidedText(m_text(), Qt::ElideRight, width());
    painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, elided);
}
