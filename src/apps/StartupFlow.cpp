// The startup section's main-thread operations: the refresh that scans the launchd folders, and the enabling,
// disabling and removal of one item. The file and launchctl work runs on the background pools.
#include "app/ContentView.h"

#include "apps/StartupEdits.h"
#include "apps/StartupJobKinds.h"
#include "apps/StartupScanner.h"
#include "platform/BackgroundPools.h"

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
    // One scan at a time: a second request while one runs is ignored.
    if (m_startup.isLoadingStartupItems)
        co_return;
    const QDateTime startedAt = m_platform.now();
    appendSystemLog(QStringLiteral("DÉMARRAGE: inventaire lancé"));
    m_startup.isLoadingStartupItems = true;
    m_startup.startupStatus = QStringLiteral("Analyse des LaunchAgents/Daemons...");
    addMissionEvent(QStringLiteral("Scan démarrage lancé"), QStringLiteral("Inventaire des services"),
                    MissionEvent::Level::info);
    play(RetroSound::scanStart);
    markChanged(StateArea::startup);

    auto scan = [layout = m_platform.layout] { return StartupScanner::scan(layout); };
    auto job = m_jobs.run(StartupJobKinds::scan, BackgroundPools::utility(), std::move(scan));
    const std::optional<QList<StartupItem>> items = co_await std::move(job);
    if (items)
        applyStartupScan(*items, startedAt);
}

void ContentView::refreshStartupItemsAction() {
    refreshStartupItems();
}

void ContentView::applyStartupScan(const QList<StartupItem>& items, const QDateTime& startedAt) {
    const qint64 count = items.size();
    m_startup.startupItems = items;
    m_startup.startupItemsEnabled = enabledCount(items);
    m_startup.isLoadingStartupItems = false;
    m_startup.startupStatus =
        QStringLiteral("%1 élément(s) détecté(s), %2 actif(s)").arg(count).arg(m_startup.startupItemsEnabled);
    addMissionEvent(QStringLiteral("Scan démarrage terminé"), QStringLiteral("%1 élément(s) non-système").arg(count),
                    MissionEvent::Level::info);
    appendSystemLog(QStringLiteral("DÉMARRAGE: %1 détectés").arg(count));
    recordStartupScanSample(double(startedAt.msecsTo(m_platform.now())) / 1000.0);
    play(RetroSound::success);
    markChanged(StateArea::startup);
}

void ContentView::reportStartupEditFailure(const QString& status, const QString& error) {
    m_startup.startupStatus = status;
    reportError(error);
    markChanged(StateArea::startup);
}

void ContentView::setStartupItem(const QUuid& id, bool enabled) {
    const StartupItem* item = findItem(m_startup.startupItems, id);
    if (!item)
        return;
    m_startup.startupStatus = (enabled ? QStringLiteral("Activation de ") : QStringLiteral("Désactivation de ")) +
                              item->name + QStringLiteral("...");
    markChanged(StateArea::startup);
    performStartupItemToggle(*item, enabled);
}

QCoro::Task<> ContentView::performStartupItemToggle(StartupItem item, bool enabled) {
    const SystemLayout layout = m_platform.layout;
    const QString path = item.path;
    const StartupEditTurns::Turn turn = m_startup.editTurns.next(path);
    // launchctl runs only once the plist says what it should: a failed write leaves the job as it was.
    auto job = [layout, path, enabled, turn]() -> std::optional<StartupEditError> {
        const auto held = turn.take();
        if (!turn.isNewest())
            return std::nullopt; // a newer edit of the item decides; this result is dropped
        if (auto error = StartupEdits::setDisabled(layout, !enabled, path))
            return error;
        StartupEdits::runLaunchctl(layout, path, enabled ? QStringLiteral("load") : QStringLiteral("unload"));
        return std::nullopt;
    };
    // Edits of different items run side by side; of one item, only the newest result is applied.
    auto edit = m_jobs.run(StartupJobKinds::edit(path), BackgroundPools::userInitiated(), std::move(job));
    const std::optional<std::optional<StartupEditError>> outcome = co_await std::move(edit);
    if (!outcome)
        co_return; // the record is gone, or a newer edit of the item was asked
    if (const std::optional<StartupEditError>& error = *outcome) {
        reportStartupEditFailure(QStringLiteral("Échec mise à jour ") + item.name + QStringLiteral(": ") +
                                     error->description,
                                 QStringLiteral("Startup ") + item.name + QStringLiteral(": ") + error->description);
        co_return;
    }
    // The list may have been replaced by a rescan meanwhile; then no record carries this id any more.
    for (StartupItem& current : m_startup.startupItems) {
        if (current.id == item.id) {
            current.enabled = enabled;
            break;
        }
    }
    m_startup.startupItemsEnabled = enabledCount(m_startup.startupItems);
    m_startup.startupStatus = item.name + (enabled ? QStringLiteral(" activé") : QStringLiteral(" désactivé"));
    markChanged(StateArea::startup);
}

void ContentView::removeStartupItem(const QUuid& id) {
    const StartupItem* item = findItem(m_startup.startupItems, id);
    if (!item)
        return;
    m_startup.startupStatus = QStringLiteral("Suppression de ") + item->name + QStringLiteral("...");
    markChanged(StateArea::startup);
    performStartupItemRemoval(*item);
}

QCoro::Task<> ContentView::performStartupItemRemoval(StartupItem item) {
    const SystemLayout layout = m_platform.layout;
    const QString path = item.path;
    // A removal always runs, in its turn: an earlier edit of the item that has not started yet is skipped.
    const StartupEditTurns::Turn turn = m_startup.editTurns.next(path);
    auto job = [layout, path, turn] {
        const auto held = turn.take();
        return StartupEdits::removeJob(layout, path);
    };
    auto removal = m_jobs.run(StartupJobKinds::edit(path), BackgroundPools::userInitiated(), std::move(job));
    const std::optional<std::optional<StartupEditError>> outcome = co_await std::move(removal);
    if (!outcome)
        co_return; // the record is gone, or a newer edit of the item was asked
    if (const std::optional<StartupEditError>& error = *outcome) {
        reportStartupEditFailure(
            QStringLiteral("Échec suppression ") + item.name + QStringLiteral(": ") + error->description,
            QStringLiteral("Suppression startup ") + item.name + QStringLiteral(": ") + error->description);
        co_return;
    }
    m_startup.startupItems.removeIf([&item](const StartupItem& current) { return current.id == item.id; });
    m_startup.startupItemsEnabled = enabledCount(m_startup.startupItems);
    m_startup.startupStatus = item.name + QStringLiteral(" supprimé du démarrage");
    markChanged(StateArea::startup);
}
