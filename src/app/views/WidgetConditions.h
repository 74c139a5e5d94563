#pragma once

#include <QObject>

#include <functional>

class QWidget;

// The kit's conditions on a widget of the sections: bound once when the widget is built, read at each refresh of
// the tree the widget is in (refreshTree), before the widget itself. A widget that its condition hides is not read,
// nor anything under it, until the condition shows it again; the same refresh then reads it.
using WidgetCondition = std::function<bool()>;

// Shows `widget` only while `condition` holds.
void showWhen(QWidget* widget, WidgetCondition condition);
// Lets `widget` take input only while `condition` holds; a button that cannot be pressed draws faded.
void enableWhen(QWidget* widget, WidgetCondition condition);

// The conditions bound on one widget, held as its child so they go with it.
class WidgetConditions final : public QObject {
    Q_OBJECT
public:
    // The conditions bound on `widget`, or null.
    static WidgetConditions* of(const QObject* widget);
    // Applies them to the widget they are bound on; false when it is hidden now.
    bool apply();

private:
    friend void showWhen(QWidget*, WidgetCondition);
    friend void enableWhen(QWidget*, WidgetCondition);
    explicit WidgetConditions(QWidget* widget);
    static WidgetConditions& on(QWidget* widget);

    QWidget* m_widget;
    WidgetCondition m_shown;
    WidgetCondition m_enabled;
};
