/*
 * Supplies the fakes that stand in for the machine and the layout that keeps paths within the
 * test's folder. testLayout() derives its paths from the environment, and TestPlatform::platform()
 * bundles that layout with the fakes into what a record is built on. The fakes are passed as
 * shared pointers, so a test reads from its TestPlatform what the record did to them. waitUntil()
 * turns the event loop for work that finishes later.
 */
#include "support/TestPlatform.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QThread>

// An empty optional means the key was never set or was removed; a stored null QVariant still comes
// back as a value.
std::optional<QVariant> MemoryDefaultsStore::value(const QString& key) const {
    const auto it = entries.constFind(key);
    if (it == entries.constEnd())
        return std::nullopt;
    return *it;
}

void MemoryDefaultsStore::setValue(const QString& key, const QVariant& value) {
    entries.insert(key, value);
}

void MemoryDefaultsStore::remove(const QString& key) {
    entries.remove(key);
}

QCoro::Task<NotificationAuthorization> FakeNotifier::authorizationStatus() {
    co_return status;
}

// The answer is kept in status, so a later authorizationStatus() agrees with it: with grants
// false, the task yields false and status becomes denied.
QCoro::Task<bool> FakeNotifier::requestAuthorization() {
    ++authorizationRequests;
    status = grants ? NotificationAuthorization::authorized : NotificationAuthorization::denied;
    co_return grants;
}

void FakeNotifier::post(const NotificationRequest& request) {
    posted.append(request);
}

// HOME has to point into the test's folder before this runs. TestPlatform calls it while being
// constructed, so one should be made inside a test, not as a global.
SystemLayout testLayout() {
    SystemLayout layout = SystemLayout::fromEnvironment();
    // The home folder is a direct child of the test's folder, so its parent is that folder:
    // /t/home/.. cleans to /t, and machine becomes /t/machine.
    const QString testFolder = QDir::cleanPath(layout.home + QStringLiteral("/.."));
    const QString machine = testFolder + QStringLiteral("/machine");
    // A plain prefix, which relies on the path being absolute: /usr/bin/tool becomes
    // /t/machine/usr/bin/tool. Moving a path twice would nest it twice, so each field is listed
    // once.
    const auto moved = [&machine](QString& path) { path = machine + path; };
    // A field added to the layout must be placed here too; the size check makes the build say so.
    static_assert(sizeof(SystemLayout) == 1528, "SystemLayout changed: move its new machine paths in testLayout()");
    for (QString* path : {&layout.systemApplications,
                          &layout.systemLaunchAgents,
                          &layout.systemLaunchDaemons,
                          &layout.launchctl,
                          &layout.mdfind,
                          &layout.osascript,
                          &layout.brewAppleSilicon,
                          &layout.brewIntel,
                          &layout.masAppleSilicon,
                          &layout.masIntel,
                          &layout.softwareupdate,
                          &layout.msupdate,
                          &layout.remoteUpdateManager,
                          &layout.rum,
                          &layout.msupdateInAutoUpdateApp,
                          &layout.microsoftAutoUpdateFolder,
                          &layout.adobeCreativeCloudFolder,
                          &layout.setappApp,
                          &layout.jetBrainsToolboxApp,
                          &layout.steamApp,
                          &layout.epicGamesLauncherApp,
                          &layout.vmStat,
                          &layout.iostat,
                          &layout.pmset,
                          &layout.ioreg,
                          &layout.ps,
                          &layout.file,
                          &layout.loginShell,
                          &layout.systemCaches,
                          &layout.procRoot,
                          &layout.sysRoot,
                          &layout.protectedSystemFolder,
                          &layout.systemTccFolder,
                          &layout.deepSearchTemporaryFolder})
        moved(*path);
    // The candidates are a list and not a single path, so they are moved in place one by one.
    for (QString& candidate : layout.smartctlCandidates)
        moved(candidate);
    // This folder is created at once, unlike the paths under machine, which a test has to fill
    // itself.
    layout.temporaryFolder = testFolder + QStringLiteral("/tmp");
    QDir().mkpath(layout.temporaryFolder);
    // Nothing listens on the discard port of the loopback address.
    layout.openAIResponsesEndpoint = QStringLiteral("https://127.0.0.1:9/v1/responses");
    layout.captivePortalPage = QStringLiteral("https://127.0.0.1:9/hotspot-detect.html");
    return layout;
}

// The layout is copied while the fakes are shared: a change to the layout after this call misses
// the returned Platform, but one made inside a fake is seen through it.
Platform TestPlatform::platform() const {
    Platform result;
    result.layout = layout;
    result.defaults = defaults;
    result.notifier = notifier;
    result.sound = sound;
    result.urlOpener = urlOpener;
    result.fileRevealer = fileRevealer;
    result.trash = trash;
    result.credentials = credentials;
    result.loginItem = loginItem;
    result.network = network;
    // No machine volumes: a test that needs mounts hands its own list.
    result.mountedVolumes = [] { return QList<MountedVolume>{}; };
    return result;
}

// The predicate is tested before the clock, so a condition that already holds succeeds without
// running any events. The limit is checked between rounds only, so a slow event handler can
// stretch the wait beyond it.
bool waitUntil(const std::function<bool()>& predicate, int timeoutMs) {
    QElapsedTimer timer;
    timer.start();
    while (!predicate()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        // Handles pending events for up to about 10 ms and returns early when there are none; the
        // sleep after it keeps an idle wait from spinning and leaves time to worker threads.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    return true;
}
