#include "app/views/TidewrightApp.h"

#include "app/ContentView.h"
#include "app/views/MainWindow.h"
#include "platform/Resources.h"
#include "updates/AppUpdateController.h"

#include <QFile>
#include <QFontDatabase>

#ifdef TIDEWRIGHT_HAS_FONT_RESOURCE
static void initFontResource() {
    Q_INIT_RESOURCE(fonts);
}
#else
static void initFontResource() {}
#endif

TidewrightApp::TidewrightApp() {
    initTidewrightResources();
    registerFonts();
    m_updater = makeUpdateController();
    m_record = std::make_unique<ContentView>(Platform::real(), m_updater.get());
}

TidewrightApp::~TidewrightApp() {
    m_window.reset();   // the window's disappear handler still reads the record
}

void TidewrightApp::registerFonts() {
    initFontResource();
    const QString resource = QStringLiteral(":/fonts/VT323-Regular.ttf");
    if (QFile::exists(resource))
        QFontDatabase::addApplicationFont(resource);
}

std::unique_ptr<AppUpdateController> TidewrightApp::makeUpdateController() {
    const QString server = QStringLiteral(TIDEWRIGHT_UPDATE_SERVER);
    return std::make_unique<AppUpdateController>(AppUpdateConfiguration{
        QUrl(server + QStringLiteral("/versionTidewright.txt")), QUrl(server + QStringLiteral("/Tidewright.dmg")),
        QStringLiteral("Tidewright")});
}

void TidewrightApp::showWindow() {
    if (!m_window)
        m_window = std::make_unique<MainWindow>(*m_record, *m_updater);
    m_window->show();
}
