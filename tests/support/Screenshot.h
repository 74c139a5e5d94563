#pragma once

#include <QString>

class QWidget;

// Renders `widget` to <build folder>/screenshots/<name>.png, for a person to look at; true when the file was
// written.
bool saveScreenshot(QWidget& widget, const QString& name);
