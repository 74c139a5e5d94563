#include "app/views/TidewrightApp.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tidewright"));
    QApplication::setQuitOnLastWindowClosed(false);
    TidewrightApp app;
    app.showWindow();
    return QApplication::exec();
}
