#pragma once

#include <QList>

class ContentView;
class QAction;
class QWidget;

// The window's plain single-key shortcuts (1-9 and U). They answer only keys that the key monitor lets through:
// before it is installed, and after it is gone. While the monitor runs it claims these keys first.
namespace KeyboardShortcutButtons {
// Adds the ten actions to host, which must stay visible for their shortcuts to work; returns them in order.
QList<QAction*> install(QWidget* host, ContentView& record);
} // namespace KeyboardShortcutButtons
