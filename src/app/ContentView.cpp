#include "app/ContentView.h"

#include "app/SoundPlayer.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace {

QList<MissionEvent> startEvents(const QDateTime& now) {
    return {
        MissionEvent{QUuid::createUuid(), now, QStringLiteral("Contrôle initial"), QStringLiteral("Système prêt"),
                     MissionEvent::Level::success},
        MissionEvent{QUuid::createUuid(), now, QStringLiteral("Inventaire apps"),
                     QStringLiteral("Chargement du parc logiciel"), MissionEvent::Level::info},
    };
}

} // namespace

ContentView::ContentView(Platform platform, AppUpdateController* updater, QObject* parent)
    : QObject(parent), m_platform(std::move(platform)), m_updater(updater) {
    // The start events are created once per process, like the list they open.
    static const QList<MissionEvent> processStartEvents = startEvents(m_platform.now());
    m_shell.missionEvents = processStartEvents;

    m_windowKeeper.setWindowSystem(m_platform.windowSystem);
    m_windowKeeper.setDefaults(m_platform.defaults);
    m_windowKeeper.setTrayItemCheck([this] { return m_menuBar.isVisible(); });
    m_menuBar.setTrayHostFactory(m_platform.tray);
    m_menuBar.setRetryInterval(m_platform.layout.trayRetryInterval);
    m_menuBar.setShownChanged([this] { m_windowKeeper.trayItemChanged(); });
    startMalwareSignatureCount();
    m_menuBar.setActions(TrayActions{[this] { m_windowKeeper.showMainWindow(); },
                                     // exit() rather than quit(): quit() asks every window to close first, and
                                     // the kept window refuses.
                                     [] { QCoreApplication::exit(0); }});
}

ContentView::~ContentView() {
    // Every loop wakes and ends here, while the record still exists, so none is left asleep.
    for (const std::weak_ptr<TaskHandle>& loop : std::exchange(m_loops, {})) {
        if (const TaskHandlePtr handle = loop.lock())
            handle->cancel();
    }
    removeKeyMonitor();
}

TaskHandlePtr ContentView::newTaskHandle() {
    std::erase_if(m_loops, [](const std::weak_ptr<TaskHandle>& loop) { return loop.expired(); });
    auto handle = std::make_shared<TaskHandle>();
    m_loops.push_back(handle);
    return handle;
}

void ContentView::markChanged(StateAreas areas) {
    if (m_markObserver && areas != StateAreas())
        m_markObserver(areas);
    const bool scheduled = m_pendingAreas != StateAreas();
    m_pendingAreas |= areas;
    if (scheduled || areas == StateAreas())
        return;
    QMetaObject::invokeMethod(
        this, [this] { deliverPendingChanges(); }, Qt::QueuedConnection);
}

void ContentView::deliverPendingChanges() {
    // A delivery ahead of the queued one leaves nothing for it, and an empty change is not announced.
    if (m_pendingAreas == StateAreas())
        return;
    const StateAreas changedAreas = std::exchange(m_pendingAreas, StateAreas());
    runChangeHooks(changedAreas);
    Q_EMIT changed(changedAreas);
}

void ContentView::runChangeHooks(StateAreas changedAreas) {
    // Every way the settings change (an option, a restored dump) ends here, so the signature count follows them.
    if (changedAreas.testFlag(StateArea::settings))
        syncMalwareSignatureCount();
    // The drive noise follows the storage scan and the cleaning run; the values at construction are the
    // baseline, so a scan already running when the window appears starts nothing until the flags change again.
    if (m_storage.isScanningStorage != m_observedScanningStorage || m_cleaning.isCleaningNow != m_observedCleaningNow) {
        m_observedScanningStorage = m_storage.isScanningStorage;
        m_observedCleaningNow = m_cleaning.isCleaningNow;
        syncDriveAcoustics();
    }
}

void ContentView::play(RetroSound sound) {
    if (m_platform.sound)
        m_platform.sound->play(sound);
}

void ContentView::setSetting(const BoolSetting& setting, bool value) {
    Settings::write(*m_platform.defaults, setting, value);
    settingWritten();
}

void ContentView::setSetting(const IntegerSetting& setting, qint64 value) {
    Settings::write(*m_platform.defaults, setting, value);
    settingWritten();
}

bool ContentView::setSetting(const TextSetting& setting, const QString& value) {
    if (!Settings::write(*m_platform.defaults, setting, value))
        return false;
    settingWritten();
    return true;
}

void ContentView::settingWritten() {
    markChanged(StateArea::settings);
    // Once the row that wrote it has set its own status line, which the news must not be hidden behind.
    QMetaObject::invokeMethod(this, &ContentView::reportUnsavedSettings, Qt::QueuedConnection);
}

void ContentView::reportUnsavedSettings() {
    const std::optional<UnsavedSettings> unsaved = m_platform.defaults->takeUnsavedFile();
    if (!unsaved)
        return;
    const bool tooLarge = unsaved->reason == UnsavedSettings::Reason::tooLarge;
    appendSystemLog(QStringLiteral("RÉGLAGES: modifications non enregistrées (") + unsaved->file +
                    (tooLarge ? QStringLiteral("), fichier de réglages trop volumineux") : QStringLiteral(")")));
    showSettingsStatus(tooLarge ? QStringLiteral("Réglages non enregistrés : fichier de réglages trop volumineux")
                                : QStringLiteral("Réglages non enregistrés : fichier de réglages inaccessible"));
}
