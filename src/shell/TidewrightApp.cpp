/*
 * Puts the application together and opens its window. The constructor loads resources and fonts,
 * then fills in the platform, and from it makes the update controller and the record. The main
 * window is made on the first showWindow() and registered with the window system; later calls show
 * the same one. showMainWindow() goes through the record's window keeper instead.
 */
#include "shell/TidewrightApp.h"

#include "app/ContentView.h"
#include "app/RetroSoundPlayer.h"
#include "app/SingleInstance.h"
#include "disk/CleaningZones.h"
#include "platform/AudioOutput.h"
#include "platform/Resources.h"
#include "platform/SystemLayout.h"
#include "shell/MainWindow.h"
#include "shell/QtTrayHost.h"
#include "shell/QtWindowSystem.h"
#include "updates/AppUpdateController.h"
#include "updates/AppUpdateServices.h"

#include <QCoreApplication>
#include <QFile>
#include <QFontDatabase>

// A free function because Q_INIT_RESOURCE cannot be used inside a namespace.
static void initFontResource() {
    Q_INIT_RESOURCE(fonts);
}

TidewrightApp::TidewrightApp() {
    initTidewrightResources();
    registerFonts();
    // The callback may run only once m_record exists, since showWindow() dereferences it.
    m_windowSystem = std::make_shared<QtWindowSystem>([this] { showWindow(); });

    Platform platform = Platform::real();
    auto sound = std::make_shared<RetroSoundPlayer>();
    // Done before the move below, which leaves this pointer empty.
    sound->setDefaults(platform.defaults);
    platform.sound = std::move(sound);
    platform.tray = &QtTrayHost::create;
    platform.windowSystem = m_windowSystem;
    // Made before the platform is moved into the record. The record gets a bare pointer to the
    // controller, so m_updater is declared ahead of m_record and is destroyed after it.
    m_updater = makeUpdateController(platform);
    m_record = std::make_unique<ContentView>(std::move(platform), m_updater.get());
}

TidewrightApp::~TidewrightApp() {
    m_window.reset(); // the window's disappear handler still reads the record
}

void TidewrightApp::quit() {
    // exit() rather than quit(): quit() asks every window to close first, and the kept window refuses.
    QCoreApplication::exit(0);
}

void TidewrightApp::registerFonts() {
    initFontResource();
    const QString resource = QStringLiteral(":/fonts/VT323-Regular.ttf");
    // If the font is not among the resources, registration is skipped and the program goes on.
    if (QFile::exists(resource))
        QFontDatabase::addApplicationFont(resource);
}

QString TidewrightApp::instanceServerName() {
    const SystemLayout layout = SystemLayout::fromEnvironment();
    QStringList cleaned;
    for (const CleaningTarget& zone : CleaningZones::table(layout))
        cleaned.append(zone.path);
    return SingleInstance::defaultServerName(layout.home, cleaned);
}

std::unique_ptr<AppUpdateController> TidewrightApp::makeUpdateController(const Platform& platform) {
    const QString server = QStringLiteral(TIDEWRIGHT_UPDATE_SERVER);
    return std::make_unique<AppUpdateController>(
        AppUpdateConfiguration{QUrl(server + QStringLiteral("/versionTidewright.txt")),
                               QUrl(server + QStringLiteral("/Tidewright.dmg")), QStringLiteral("Tidewright")},
        AppUpdateServices::from(platform));
}

void TidewrightApp::showWindow() {
    // Registering belongs in this branch: addWindow() makes a new host each time, so a call per
    // show would list the same window twice.
    if (!m_window) {
        m_window = std::make_unique<MainWindow>(*m_record, *m_updater);
        m_windowSystem->addWindow(m_window.get());
    }
    m_window->show();
}

void TidewrightApp::showMainWindow() {
    m_record->windowKeeper().showMainWindow();
}
