/*
 * Saves pictures as PNG files in the build tree, making the folder on demand. The widget overload
 * grabs the widget and hands the image to the other one.
 */
#include "support/Screenshot.h"

#include <QDir>
#include <QImage>
#include <QWidget>

bool saveScreenshot(const QImage& image, const QString& name) {
    const QString folder = QStringLiteral(TIDEWRIGHT_BUILD_DIR "/screenshots");
    QDir().mkpath(folder);
    // An earlier picture of the same name is overwritten; a folder that could not be made shows up
    // here as false.
    return image.save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
}

bool saveScreenshot(QWidget& widget, const QString& name) {
    return saveScreenshot(widget.grab().toImage(), name);
}
