#include "app/views/RetroField.h"

#include "app/ContentView.h"
#include "app/views/RetroStyle.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QVBoxLayout>

bool EscapeReleasesFocus::eventFilter(QObject* watched, QEvent* event) {
    auto* widget = qobject_cast<QWidget*>(watched);
    if (widget && event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape &&
        widget->hasFocus()) {
        widget->clearFocus();
        return true;
    }
    return false;
}

RetroField::RetroField(ContentView& record, double fontSize, const QString& placeholder, QWidget* parent)
    : QWidget(parent), m_record(record) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 6, 8, 6);
    m_field = new QLineEdit(this);
    m_field->setFrame(false);
    m_field->setFont(RetroStyle::font(fontSize));
    m_field->setPlaceholderText(placeholder);
    m_field->setFocusPolicy(Qt::ClickFocus);
    m_field->installEventFilter(new EscapeReleasesFocus(m_field));
    layout->addWidget(m_field);
    refresh();
}

void RetroField::setPadding(int horizontal, int vertical) {
    layout()->setContentsMargins(horizontal, vertical, horizontal, vertical);
}

void RetroField::setOutlineOpacity(double opacity) {
    m_outlineOpacity = opacity;
    update();
}

void RetroField::refresh() {
    const QColor accent = m_record.themeColor();
    if (accent == m_tinted)
        return;
    m_tinted = accent;
    RetroStyle::tintTextControl(*m_field, accent);
    update();
}

void RetroField::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    QPen outline(RetroStyle::withOpacity(m_record.themeColor(), m_outlineOpacity));
    outline.setWidthF(1);
    outline.setJoinStyle(Qt::MiterJoin);
    painter.setPen(outline);
    painter.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
}
