#include "app/views/WidgetConditions.h"

#include <QWidget>

WidgetConditions::WidgetConditions(QWidget* widget) : QObject(widget), m_widget(widget) {}

WidgetConditions* WidgetConditions::of(const QObject* widget) {
    return widget->findChild<WidgetConditions*>(QString(), Qt::FindDirectChildrenOnly);
}

WidgetConditions& WidgetConditions::on(QWidget* widget) {
    WidgetConditions* conditions = of(widget);
    return conditions ? *conditions : *new WidgetConditions(widget);
}

bool WidgetConditions::apply() {
    if (m_shown) {
        const bool shown = m_shown();
        if (shown == m_widget->isHidden())
            m_widget->setVisible(shown);
        if (!shown)
            return false;
    }
    if (m_enabled)
        m_widget->setEnabled(m_enabled()); // repaints only when it changes
    return true;
}

void showWhen(QWidget* widget, WidgetCondition condition) {
    WidgetConditions& conditions = WidgetConditions::on(widget);
    conditions.m_shown = std::move(condition);
    conditions.apply();
}

void enableWhen(QWidget* widget, WidgetCondition condition) {
    WidgetConditions& conditions = WidgetConditions::on(widget);
    conditions.m_enabled = std::move(condition);
    conditions.apply();
}
