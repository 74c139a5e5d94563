// The startup section's main-thread operations: the refresh that scans the launchd folders, and the enabling,
// disabling and removal of one item. The file and launchctl work runs on the background pools.
#include "app/ContentView.h"

#include "app/RetroSoundPlayer.h"
#include "apps/StartupScanner.h"
#include "platform/BackgroundPools.h"

#include <QCoroFuture>
#include <QPointer>
#include <QtConcurrent>

#include <algorithm>

namespace {

qint64 enabledCount(const QList<StartupItem>& items) {
    return std::count_if(items.cbegin(), items.cend(), [](const StartupItem& item) { return item.enabled; });
}

const StartupItem* findItem(const QList<StartupItem>& items, const QUuid& id) {
    const auto found =
        std::find_if(items.cbegin(), items.cend(), [&id](const StartupItem& item) { return item.id == id; });
    return found == items.cend() ? nullptr : &*found;
}

} // namespace

QCoro::Task<> ContentView::refreshStartupItems() {
    const QDateTime startedAt = m_platform.now();
    appendSystemLog(QStringLiteral("DÉMARRAGE: inventaire lancé"));
    isLoadingStartupItems = true;
    startupStatus = QStringLiteral("Analyse des LaunchAgents/Daemons...");
    addMissionEvent(QStringLiteral("Scan démarrage lancé"), QStringLiteral("Inventaire des services"),
                    MissionEvent::Level::info);
    RetroSoundPlayer::shared().play(RetroSound::scanStart);
    markChanged();

    const SystemLayout layout = m_platform.layout;
    const QPointer<ContentView> self(this);
    // Named locals: g++ 12 destroys temporaries of a co_await expression twice.
    auto scan = [layout] { return StartupScanner::scan(layout); };
    QFuture<QList<StartupItem>> scanned = QtConcurrent::run(&BackgroundPools::utility(), scan);
    const QList<StartupItem> items = co_await scanned;
    if (self)
        applyStartupScan(items, startedAt);
}

void ContentView::applyStartupScan(const QList<StartupItem>& items, const QDateTime& startedAt) {
    const qint64 count = items.size();
    startupItems = items;
    startupItemsEnabled = enabledCount(items);
    isLoadingStartupItems = false;
    startupStatus = QStringLiteral("%1 élément(s) détecté(s), %2 actif(s)").arg(count).arg(startupItemsEnabled);
    addMissionEvent(QStringLiteral("Scan démarrage terminé"), QStringLiteral("%1 élément(s) non-système").arg(count),
                    MissionEvent::Level::info);
    appendSystemLog(QStringLiteral("DÉMARRAGE: %1 détectés").arg(count));
    recordStartupScanSample(double(startedAt.msecsTo(m_platform.now())) / 1000.0);
    RetroSoundPlayer::shared().play(RetroSound::success);
    markChanged();
}

namespace {
void reportEditFailure(ContentView& record, const QString& status, const QString& error) {
    record.startupStatus = status;
    record.lastErrorText = error;
    record.appendSystemLog(QStringLiteral("ERREUR : ") + error);
    record.markChanged();
}
} // namespace

void ContentView::setStartupItem(const QUuid& id, bool enabled) {
    const StartupItem* item = findItem(startupItems, id);
    if (!item)
        return;
    startupStatus = (enabled ? QStringLiteral("Activation de ") : QStringLiteral("Désactivation de ")) + item->name +
                    QStringLiteral("...");
    markChanged();
    performStartupItemToggle(*item, enabled);
}

QCoro::Task<> ContentView::performStartupItemToggle(StartupItem item, bool enabled) {
    const SystemLayout layout = m_platform.layout;
    const QString path = item.path;
    // launchctl runs only once the plist says what it should: a failed write leaves the job as it was.
    auto job = [layout, path, enabled]() -> std::optional<StartupEditError> {
        if (auto error = StartupScanner::setDisabled(layout, !enabled, path))
            return error;
        StartupScanner::runLaunchctl(layout, path, enabled ? QStringLiteral("load") : QStringLiteral("unload"));
        return std::nullopt;
    };
    const QPointer<ContentView> self(this);
    QFuture<std::optional<StartupEditError>> outcome = QtConcurrent::run(&BackgroundPools::userInitiated(), job);
    const std::optional<StartupEditError> error = co_await outcome;
    if (!self)
        co_return;
    if (error) {
        reportEditFailure(*this,
                          QStringLiteral("Échec mise à jour ") + item.name + QStringLiteral(": ") + error->description,
                          QStringLiteral("Startup ") + item.name + QStringLiteral(": ") + error->description);
        co_return;
    }
    // The list may have been replaced by a rescan meanwhile; then no record carries this id any more.
    for (StartupItem& current : startupItems) {
        if (current.id == item.id) {
            current.enabled = enabled;
            break;
        }
    }
    startupItemsEnabled = enabledCount(startupItems);
    startupStatus = item.name + (enabled ? QStringLiteral(" activé") : QStringLiteral(" désactivé"));
    markChanged();
}

void ContentView::removeStartupItem(const QUuid& id) {
    const StartupItem* item = findItem(startupItems, id);
    if (!item)
        return;
    startupStatus = QStringLiteral("Suppression de ") + item->name + QStringLiteral("...");
    markChanged();
    performStartupItemRemoval(*item);
}

QCoro::Task<> ContentView::performStartupItemRemoval(StartupItem item) {
    const SystemLayout layout = m_platform.layout;
    const QString path = item.path;
    auto job = [layout, path] { return StartupScanner::removeJob(layout, path); };
    const QPointer<ContentView> self(this);
    QFuture<std::optional<StartupEditError>> outcome = QtConcurrent::run(&BackgroundPools::userInitiated(), job);
    const std::optional<StartupEditError> error = co_await outcome;
    if (!self)
        co_return;
    if (error) {
        reportEditFailure(
            *this, QStringLiteral("Échec suppression ") + item.name + QStringLiteral(": ") + error->description,
            QStringLiteral("Suppression startup ") + item.name + QStringLiteral(": ") + error->description);
        co_return;
    }
    startupItems.removeIf([&item](const StartupItem& current) { return current.id == item.id; });
    startupItemsEnabled = enabledCount(startupItems);
    startupStatus = item.name + QStringLiteral(" supprimé du démarrage");
    markChanged();
}
