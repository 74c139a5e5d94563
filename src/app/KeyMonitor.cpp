#include "app/KeyMonitor.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QInputMethodQueryEvent>
#include <QKeyEvent>
#include <QWindow>

KeyMonitor::KeyMonitor(Claims claims, Handler handler, QObject* parent)
    : QObject(parent), m_claims(std::move(claims)), m_handler(std::move(handler)) {}

bool KeyMonitor::isTextInputFocused(QObject* receiver) {
    // A text field or text view is whatever accepts input-method text; asking that keeps this free of widgets.
    QObject* target = QGuiApplication::focusObject();
    if (!target) {
        auto* window = qobject_cast<QWindow*>(receiver);
        target = window ? window->focusObject() : receiver;
    }
    if (!target)
        return false;
    QInputMethodQueryEvent query(Qt::ImEnabled);
    QCoreApplication::sendEvent(target, &query);
    return query.value(Qt::ImEnabled).toBool();
}

bool KeyMonitor::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::ShortcutOverride && type != QEvent::KeyPress)
        return false;
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (!m_claims(key) || isTextInputFocused(watched))
        return false;
    if (type == QEvent::ShortcutOverride) {
        // Accepting the override delivers the key as a key press instead of triggering a shortcut.
        event->accept();
        return true;
    }
    return m_handler(key);
}
