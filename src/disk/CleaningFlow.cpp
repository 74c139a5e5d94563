// The cleaning zones as the user sees them: their inventory off the main thread, the selection and the estimate
// of what a run would reclaim.
#include "app/ContentView.h"

#include "disk/CleaningJobKinds.h"
#include "disk/CleaningTexts.h"
#include "disk/CleaningZones.h"
#include "platform/BackgroundPools.h"
#include "platform/FolderAllocatedSize.h"

#include <QFile>

#include <algorithm>
#include <chrono>

namespace {

// Leaves out the same kind as CleaningTargetKinds::selectedAtStart; change the two together, or
// the selection at start and the recommended one will differ.
std::set<CleaningTargetKind> recommendedKinds(const QList<CleaningTarget>& targets) {
    std::set<CleaningTargetKind> kinds;
    for (const CleaningTarget& target : targets) {
        if (target.kind != CleaningTargetKind::xcodeArchives)
            kinds.insert(target.kind);
    }
    return kinds;
}

} // namespace

quint64 ContentView::folderAllocatedSize(const QString& path) {
    return FolderAllocatedSize::measure(QFile::encodeName(path).toStdString());
}

// Runs on a background pool, so it works from the layout it is given and reads nothing of the
// record.
QList<CleaningTarget> ContentView::inventoryCleaningTargets(const SystemLayout& layout) {
    QList<CleaningTarget> targets = CleaningZones::table(layout);
    for (CleaningTarget& target : targets)
        target.sizeBytes = CleaningZones::measure(target);
    return targets;
}

void ContentView::refreshCleaningTargetsAction() {
    refreshCleaningTargets();
}

// A call made during an inventory returns at once and asks for no second pass;
// refreshCleaningTargetsAfterRun is the way to get one. The flag is set before the first
// suspension, so two inventories started from the main thread cannot overlap.
QCoro::Task<> ContentView::refreshCleaningTargets() {
    if (m_cleaning.isScanningCleaning)
        co_return;
    // The exchange in the loop's condition clears the request as it reads it, so several requests
    // made during one pass give one more pass.
    do {
        m_cleaning.isScanningCleaning = true;
        m_cleaning.cleaningStatus = QStringLiteral("Inventaire des zones de nettoyage...");
        markChanged(StateArea::cleaning);
        auto work = [layout = m_platform.layout] { return inventoryCleaningTargets(layout); };
        auto job = m_jobs.run(CleaningJobKinds::inventory, BackgroundPools::utility(), std::move(work));
        const std::optional<QList<CleaningTarget>> targets = co_await std::move(job);
        if (!targets)
            co_return;
        applyCleaningInventory(*targets);
    } while (std::exchange(m_cleaning.cleaningInventoryRequestedAgain, false));
}

QCoro::Task<> ContentView::refreshCleaningTargetsAfterRun() {
    if (!m_cleaning.isScanningCleaning) {
        co_await refreshCleaningTargets();
        co_return;
    }
    // The inventory under way measured the zones while they were being emptied: it measures again once it has
    // applied, and the run ends when that second pass has.
    m_cleaning.cleaningInventoryRequestedAgain = true;
    const TaskHandlePtr waiter = newTaskHandle();
    // Applying a pass clears isScanningCleaning, but the loop above sets it again for a requested
    // pass without suspending in between. This poll therefore cannot take the gap between two
    // passes for the end.
    while (m_cleaning.isScanningCleaning) {
        if (!co_await waiter->sleep(std::chrono::milliseconds(20)))
            co_return;
    }
}

void ContentView::applyCleaningInventory(const QList<CleaningTarget>& targets) {
    CleaningState& state = m_cleaning;
    state.cleaningTargets = targets;
    // The selection keeps the kinds that are still in the new list. When none is left, or none was
    // selected, it becomes the recommended one.
    std::set<CleaningTargetKind> kept;
    for (const CleaningTarget& target : targets) {
        if (state.cleaningSelectedKinds.contains(target.kind))
            kept.insert(target.kind);
    }
    state.cleaningSelectedKinds = kept.empty() ? recommendedKinds(targets) : kept;
    // Comes after the selection is settled, because the estimate adds up the selected kinds.
    refreshCleaningEstimate(targets, 0, true);
    state.isScanningCleaning = false;
    // This total covers each zone found, selected or not, so it can exceed the estimate.
    quint64 total = 0;
    for (const CleaningTarget& target : targets)
        total += target.sizeBytes;
    const QString text = CleaningTexts::byteCount(total);
    state.cleaningStatus = QStringLiteral("Inventaire terminé: ") + QString::number(targets.size()) +
                           QStringLiteral(" zone(s), ") + text + QStringLiteral(" récupérables");
    appendSystemLog(QStringLiteral("NETTOYAGE: inventaire terminé (") + text + QStringLiteral(" récupérables)"));
    markChanged(StateArea::cleaning);
}

// With useSelection the figure is the sum of the selected targets and freedBytes is ignored.
// Without it, freedBytes is the figure itself and the targets are ignored: a run passes the bytes
// still to reclaim there. The result is in decimal gigabytes, so 2,500,000,000 bytes give 2.5.
void ContentView::refreshCleaningEstimate(const QList<CleaningTarget>& targets, quint64 freedBytes, bool useSelection) {
    quint64 bytes = freedBytes;
    if (useSelection) {
        bytes = 0;
        for (const CleaningTarget& target : targets) {
            if (m_cleaning.cleaningSelectedKinds.contains(target.kind))
                bytes += target.sizeBytes;
        }
    }
    applyCleaningEstimate(double(bytes) / 1'000'000'000.0);
}

void ContentView::selectAllCleaningZones() {
    m_cleaning.cleaningSelectedKinds.clear();
    for (const CleaningTarget& target : m_cleaning.cleaningTargets)
        m_cleaning.cleaningSelectedKinds.insert(target.kind);
    markChanged(StateArea::cleaning);
}

void ContentView::selectRecommendedCleaningZones() {
    m_cleaning.cleaningSelectedKinds = recommendedKinds(m_cleaning.cleaningTargets);
    markChanged(StateArea::cleaning);
}

void ContentView::toggleCleaningSelection(const CleaningTarget& target) {
    // erase returns how many entries it removed: 0 means the kind was not selected, so it is
    // inserted.
    if (!m_cleaning.cleaningSelectedKinds.erase(target.kind))
        m_cleaning.cleaningSelectedKinds.insert(target.kind);
    markChanged(StateArea::cleaning);
}
