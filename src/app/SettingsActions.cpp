// The rows of the options section: each flips or steps one stored setting, applies it to the running program at
// once and says so in the options status line.
#include "app/ContentView.h"

#include "app/OpenAIKeyStore.h"
#include "platform/LoginItem.h"

#include <QMetaObject>

#include <algorithm>
#include <array>

namespace {
constexpr std::array<qint64, 6> intervalSteps{30, 60, 120, 240, 720, 1440};
constexpr qint64 intervalAfterUnknown = 120;
} // namespace

void ContentView::setLaunchAtLogin(bool enabled) {
    LoginItem* item = m_platform.loginItem.get();
    if (item && item->setEnabled(enabled)) {
        setSetting(Settings::launchAtLogin, enabled);
        m_settings.settingsStatus = enabled ? QStringLiteral("Lancement au démarrage activé")
                                            : QStringLiteral("Lancement au démarrage désactivé");
    } else {
        // The flag follows what the system really has, so the row shows the truth after a failure.
        setSetting(Settings::launchAtLogin, item && item->isEnabled());
        const QString reason = item ? item->lastError() : QStringLiteral("service indisponible");
        m_settings.settingsStatus = QStringLiteral("Échec démarrage auto: ") + reason;
    }
    markChanged(StateArea::settings);
}

void ContentView::launchAtLoginRowAction() {
    QMetaObject::invokeMethod(
        this, [this] { setLaunchAtLogin(!setting(Settings::launchAtLogin)); }, Qt::QueuedConnection);
}

void ContentView::toggleHideDockIcon() {
    const bool hidden = !setting(Settings::hideDockIcon);
    setSetting(Settings::hideDockIcon, hidden);
    applyDockIconVisibility(hidden);
    // The wish is stored either way and takes effect once a tray item shows; until then the status says the entry
    // stayed.
    if (!hidden)
        m_settings.settingsStatus = QStringLiteral("Dock visible");
    else if (m_windowKeeper.canHideTaskbarEntry())
        m_settings.settingsStatus = QStringLiteral("Dock masqué (mode accessoire)");
    else
        m_settings.settingsStatus = QStringLiteral("Dock non masqué (pas d'icône barre des menus)");
}

void ContentView::toggleMenuBarIcon() {
    const bool shown = !setting(Settings::showMenuBarIcon);
    setSetting(Settings::showMenuBarIcon, shown);
    m_menuBar.setVisible(shown);
    if (shown)
        m_menuBar.updatePendingUpdates(setting(Settings::menuBarPendingUpdatesJSON));
    m_settings.settingsStatus =
        shown ? QStringLiteral("Icône barre des menus affichée") : QStringLiteral("Icône barre des menus masquée");
}

void ContentView::toggleAutoUpdateScan() {
    const bool enabled = !setting(Settings::autoUpdateScanEnabled);
    setSetting(Settings::autoUpdateScanEnabled, enabled);
    if (enabled)
        configureAutoUpdateScanTask();
    else
        cancelAutoUpdateScanTask();
    m_settings.settingsStatus =
        enabled ? QStringLiteral("Scan auto MàJ activé") : QStringLiteral("Scan auto MàJ désactivé");
}

qint64 ContentView::nextAutoUpdateScanInterval(qint64 minutes) {
    const auto* step = std::find(intervalSteps.begin(), intervalSteps.end(), minutes);
    if (step == intervalSteps.end())
        return intervalAfterUnknown;
    return ++step == intervalSteps.end() ? intervalSteps.front() : *step;
}

void ContentView::cycleAutoUpdateScanInterval() {
    setSetting(Settings::autoUpdateScanIntervalMinutes,
               nextAutoUpdateScanInterval(setting(Settings::autoUpdateScanIntervalMinutes)));
    // A running loop keeps the interval it started with; a new one waits the new interval in full.
    if (setting(Settings::autoUpdateScanEnabled)) {
        cancelAutoUpdateScanTask();
        configureAutoUpdateScanTask();
    }
    m_settings.settingsStatus = QStringLiteral("Intervalle scan auto: ") + autoUpdateScanIntervalLabel();
}

QString ContentView::autoUpdateScanIntervalLabel(qint64 minutes) {
    if (minutes >= 1440)
        return QStringLiteral("24H");
    const qint64 m = std::max<qint64>(minutes, 1);
    return m % 60 == 0 ? QString::number(m / 60) + QLatin1Char('H') : QString::number(m) + QStringLiteral("MIN");
}

QString ContentView::autoUpdateScanIntervalLabel() const {
    return autoUpdateScanIntervalLabel(setting(Settings::autoUpdateScanIntervalMinutes));
}

void ContentView::toggleRetroNotifications() {
    const bool enabled = !setting(Settings::retroNotificationsEnabled);
    setSetting(Settings::retroNotificationsEnabled, enabled);
    m_settings.settingsStatus =
        enabled ? QStringLiteral("Notifications rétro activées") : QStringLiteral("Notifications rétro désactivées");
    if (enabled)
        refreshNotificationAuthorization();
}

void ContentView::toggleElizaChatGPT() {
    const bool enabled = !setting(Settings::useChatGPTForEliza);
    setSetting(Settings::useChatGPTForEliza, enabled);
    m_settings.settingsStatus = enabled ? QStringLiteral("ELIZA utilise ChatGPT") : QStringLiteral("ELIZA locale");
}

void ContentView::setOpenAIModel(const QString& model) {
    // Stored as typed: no trimming, and the empty text stays empty.
    if (!setSetting(Settings::openAIModel, model)) {
        m_settings.settingsStatus = QStringLiteral("Nom de modèle trop long (") +
                                    QString::number(Settings::openAIModel.maximumLength) +
                                    QStringLiteral(" caractères max)");
        markChanged(StateArea::settings);
    }
}

std::shared_ptr<OpenAIKeyStore> ContentView::makeOpenAIKeyStore(const Platform& platform) {
    return std::make_shared<OpenAIKeyStore>(platform.credentials, platform.defaults);
}

QCoro::Task<QString> ContentView::openAIAPIKey() const {
    return m_openAIKey->read();
}

void ContentView::setOpenAIAPIKey(const QString& key) {
    // Only the call that did the writing reports; a store that refused the last value says so in the status line.
    QCoro::connect(m_openAIKey->write(key), this, [this](std::optional<bool> stored) {
        if (!stored || *stored)
            return;
        m_settings.settingsStatus = QStringLiteral("Clé API non enregistrée : trousseau système indisponible");
        markChanged(StateArea::settings);
    });
}

void ContentView::showSettingsStatus(const QString& text) {
    m_settings.settingsStatus = text;
    markChanged(StateArea::settings);
}
