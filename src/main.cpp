#include "app/SingleInstance.h"
#include "shell/TidewrightApp.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tidewright"));
    QApplication::setQuitOnLastWindowClosed(false);
    SingleInstance instance(TidewrightApp::instanceServerName());
    if (instance.notifyRunningInstance())
        return 0; // the running instance shows its window
    TidewrightApp app;
    instance.listen([&app] { app.showMainWindow(); });
    app.showWindow();
    return QApplication::exec();
}
