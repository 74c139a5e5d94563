#include "app/ContentView.h"

#include "platform/Localized.h"

#include <QMetaObject>

namespace {

namespace Keys {
const QString theme = QStringLiteral("control.theme");
const QString startupHistory = QStringLiteral("startup.scanHistory.v1");
const QString launchAtLogin = QStringLiteral("settings.launchAtLogin");
const QString hideDockIcon = QStringLiteral("settings.hideDockIcon");
const QString showMenuBarIcon = QStringLiteral("settings.showMenuBarIcon");
const QString autoUpdateScanEnabled = QStringLiteral("settings.autoUpdateScanEnabled");
const QString autoUpdateScanInterval = QStringLiteral("settings.autoUpdateScanIntervalMinutes");
const QString useChatGPT = QStringLiteral("settings.eliza.useChatGPT");
const QString openAIModel = QStringLiteral("settings.openai.model");
const QString retroNotifications = QStringLiteral("settings.retroNotificationsEnabled");
const QString pendingUpdates = QStringLiteral("menuBar.pendingUpdatesJSON");
const QString signatures = QStringLiteral("malware.signaturesJSON");
const QString soundMuted = QStringLiteral("retro.soundMuted");
} // namespace Keys

QList<MissionEvent> startEvents(const QDateTime& now) {
    return {
        MissionEvent{QUuid::createUuid(), now, QStringLiteral("Contrôle initial"), QStringLiteral("Système prêt"),
                     MissionEvent::Level::success},
        MissionEvent{QUuid::createUuid(), now, QStringLiteral("Inventaire apps"),
                     QStringLiteral("Chargement du parc logiciel"), MissionEvent::Level::info},
    };
}

} // namespace

ContentView::ContentView(Platform platform, AppUpdateController* updaterController, QObject* parent)
    : QObject(parent), updater(updaterController), m_platform(std::move(platform)) {
    settingsStatus = Localized::text(QStringLiteral("status.ready"));
    lastUpdateCheckSummary = Localized::text(QStringLiteral("status.noScanRun"));
    uninstallStatus = Localized::text(QStringLiteral("status.inventoryNotStarted"));
    startupStatus = Localized::text(QStringLiteral("status.inventoryNotStarted"));
    cleaningStatus = Localized::text(QStringLiteral("status.inventoryNotStarted"));
    adminSessionStatus = Localized::text(QStringLiteral("status.adminInactive"));
    storageStatus = Localized::text(QStringLiteral("status.waitingForScan"));
    malwareStatus = Localized::text(QStringLiteral("status.searchNotStarted"));
    updateSources = UpdateSource::catalog();
    startupItems = StartupItem::placeholders();
    m_permissionChecks = PermissionCheck::initialChecks();
    for (auto kind : CleaningTargetKinds::all) {
        if (kind != CleaningTargetKind::xcodeArchives)
            cleaningSelectedKinds.insert(kind);
    }
    // The start events are created once per process, like the list they open.
    static const QList<MissionEvent> processStartEvents = startEvents(m_platform.now());
    m_missionEvents = processStartEvents;
}

ContentView::~ContentView() = default;

void ContentView::markChanged() {
    if (m_changePending)
        return;
    m_changePending = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_changePending = false;
            runChangeHooks();
            Q_EMIT changed();
        },
        Qt::QueuedConnection);
}

void ContentView::runChangeHooks() {
    // The drive noise follows the storage scan and the cleaning run; the values at construction are the
    // baseline, so a scan already running when the window appears starts nothing until the flags change again.
    if (isScanningStorage != m_observedScanningStorage || isCleaningNow != m_observedCleaningNow) {
        m_observedScanningStorage = isScanningStorage;
        m_observedCleaningNow = isCleaningNow;
        syncDriveAcoustics();
    }
}

QString ContentView::selectedThemeRaw() const {
    return m_platform.defaults->stringValue(Keys::theme, QStringLiteral("green"));
}
void ContentView::setSelectedThemeRaw(const QString& value) {
    m_platform.defaults->setValue(Keys::theme, value);
    markChanged();
}

QString ContentView::startupScanHistoryRaw() const {
    return m_platform.defaults->stringValue(Keys::startupHistory, QStringLiteral("[]"));
}
void ContentView::setStartupScanHistoryRaw(const QString& value) {
    m_platform.defaults->setValue(Keys::startupHistory, value);
    markChanged();
}

bool ContentView::launchAtLogin() const {
    return m_platform.defaults->boolValue(Keys::launchAtLogin, false);
}
void ContentView::setLaunchAtLogin(bool value) {
    m_platform.defaults->setValue(Keys::launchAtLogin, value);
    markChanged();
}

bool ContentView::hideDockIcon() const {
    return m_platform.defaults->boolValue(Keys::hideDockIcon, false);
}
void ContentView::setHideDockIcon(bool value) {
    m_platform.defaults->setValue(Keys::hideDockIcon, value);
    markChanged();
}

bool ContentView::showMenuBarIcon() const {
    return m_platform.defaults->boolValue(Keys::showMenuBarIcon, true);
}
void ContentView::setShowMenuBarIcon(bool value) {
    m_platform.defaults->setValue(Keys::showMenuBarIcon, value);
    markChanged();
}

bool ContentView::autoUpdateScanEnabled() const {
    return m_platform.defaults->boolValue(Keys::autoUpdateScanEnabled, false);
}
void ContentView::setAutoUpdateScanEnabled(bool value) {
    m_platform.defaults->setValue(Keys::autoUpdateScanEnabled, value);
    markChanged();
}

qint64 ContentView::autoUpdateScanIntervalMinutes() const {
    return m_platform.defaults->integerValue(Keys::autoUpdateScanInterval, 120);
}
void ContentView::setAutoUpdateScanIntervalMinutes(qint64 value) {
    m_platform.defaults->setValue(Keys::autoUpdateScanInterval, value);
    markChanged();
}

bool ContentView::useChatGPTForEliza() const {
    return m_platform.defaults->boolValue(Keys::useChatGPT, false);
}
void ContentView::setUseChatGPTForEliza(bool value) {
    m_platform.defaults->setValue(Keys::useChatGPT, value);
    markChanged();
}

QString ContentView::openAIModel() const {
    return m_platform.defaults->stringValue(Keys::openAIModel, QStringLiteral("gpt-4o-mini"));
}
void ContentView::setOpenAIModel(const QString& value) {
    m_platform.defaults->setValue(Keys::openAIModel, value);
    markChanged();
}

bool ContentView::retroNotificationsEnabled() const {
    return m_platform.defaults->boolValue(Keys::retroNotifications, true);
}
void ContentView::setRetroNotificationsEnabled(bool value) {
    m_platform.defaults->setValue(Keys::retroNotifications, value);
    markChanged();
}

QString ContentView::menuBarPendingUpdatesJSON() const {
    return m_platform.defaults->stringValue(Keys::pendingUpdates, QStringLiteral("[]"));
}
void ContentView::setMenuBarPendingUpdatesJSON(const QString& value) {
    m_platform.defaults->setValue(Keys::pendingUpdates, value);
    markChanged();
}

QString ContentView::malwareSignaturesJSON() const {
    return m_platform.defaults->stringValue(Keys::signatures, QString());
}

bool ContentView::soundMuted() const {
    return m_platform.defaults->boolValue(Keys::soundMuted, false);
}
void ContentView::setSoundMuted(bool value) {
    m_platform.defaults->setValue(Keys::soundMuted, value);
    markChanged();
}
