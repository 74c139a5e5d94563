#include "support/Screenshot.h"

#include <QDir>
#include <QImage>
#include <QWidget>

bool saveScreenshot(QWidget& widget, const QString& name) {
    const QString folder = QStringLiteral(TIDEWRIGHT_BUILD_DIR "/screenshots");
    QDir().mkpath(folder);
    return widget.grab().toImage().save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
}
