#pragma once

#include <QString>

class QImage;
class QWidget;

// Renders `widget` to <build folder>/screenshots/<name>.png, for a person to look at; true when the file was
// written.
bool saveScreenshot(QWidget& widget, const QString& name);

// The same for an image a test already grabbed to look at its pixels.
bool saveScreenshot(const QImage& image, const QString& name);
