// The uninstall of the ticked applications: confirmation, administrator gate, shredding, moves to the Trash and
// the summary.
#include "app/ContentView.h"

#include "apps/UninstallPaths.h"
#include "platform/ByteCountFormat.h"
#include "platform/Localized.h"
#include "platform/StoragePaths.h"

#include <QElapsedTimer>

#include <algorithm>
#include <cmath>
#include <limits>
#include <sys/stat.h>

using namespace std::chrono_literals;

namespace {

constexpr double bytesPerGB = 1073741824.0; // 2^30
constexpr auto shredFrame = 40ms;

// The bundle's size in bytes from its size in GB, the fraction dropped; nothing for a size that is no number.
quint64 bundleBytes(double sizeGB) {
    const double bytes = std::isfinite(sizeGB) ? std::max(sizeGB, 0.0) * bytesPerGB : 0.0;
    if (bytes >= 18446744073709551615.0)
        return std::numeric_limits<quint64>::max();
    return static_cast<quint64>(bytes);
}

bool entryExists(const QString& path) {
    struct stat entry {};
    return ::lstat(StoragePaths::toNative(path).constData(), &entry) == 0;
}

QString bundleFailureMessage(const QString& name, const TrashMoveError& error) {
    if (error.permissionDenied)
        return QStringLiteral("Accès refusé pour ") + name +
               QStringLiteral(". Vérifie les droits (propriétaire/admin) dans Finder.");
    return QStringLiteral("Échec suppression ") + name + QStringLiteral(": ") + error.description;
}

struct UninstallSummary {
    qsizetype requested = 0;
    qint64 appsMoved = 0;
    qint64 residualsMoved = 0;
    qint64 residualsFailed = 0;
    quint64 freedBytes = 0;
    std::optional<QString> firstError;

    QString appsText() const {
        return QString::number(appsMoved) + QLatin1Char('/') + QString::number(requested) +
               QStringLiteral(" app(s) • ");
    }
    // The first error when no application moved; the counts otherwise.
    QString status() const {
        if (appsMoved == 0 && firstError)
            return *firstError;
        QString text = appsText() + QString::number(residualsMoved) + QStringLiteral(" résidu(s) effacé(s) • ") +
                       ByteCountFormat::file(freedBytes) + QStringLiteral(" libérés");
        if (residualsFailed >= 1)
            text +=
                QStringLiteral(" • ") + QString::number(residualsFailed) + QStringLiteral(" résidu(s) inaccessibles");
        return text;
    }
    QString eventDetail() const {
        return appsText() + QString::number(residualsMoved) + QStringLiteral(" résidus • ") +
               ByteCountFormat::file(freedBytes);
    }
};

UninstallSummary summarize(const QList<UninstallOutcome>& outcomes, qsizetype requested) {
    UninstallSummary summary;
    summary.requested = requested;
    for (const UninstallOutcome& outcome : outcomes) {
        summary.appsMoved += outcome.appMoved ? 1 : 0;
        summary.residualsMoved += outcome.residualsMoved;
        summary.residualsFailed += outcome.residualsFailed;
        summary.freedBytes += outcome.freedBytes;
        if (!summary.firstError && outcome.errorMessage)
            summary.firstError = outcome.errorMessage;
    }
    return summary;
}

} // namespace

void ContentView::requestUninstallOfSelection() {
    m_apps.pendingUninstallIDs = QList<QUuid>(m_apps.selectedAppIDs.cbegin(), m_apps.selectedAppIDs.cend());
    markChanged(StateArea::apps);
}

bool ContentView::pendingUninstallBinding() const {
    return !m_apps.pendingUninstallIDs.isEmpty();
}

void ContentView::setPendingUninstallBinding(bool presented) {
    if (presented || m_apps.pendingUninstallIDs.isEmpty())
        return;
    m_apps.pendingUninstallIDs.clear();
    markChanged(StateArea::apps);
}

QString ContentView::uninstallConfirmationMessage() const {
    QString text = Localized::text(
        QStringLiteral("Supprimer %lld application(s) sélectionnée(s) et les placer dans la corbeille ?"));
    return text.replace(QStringLiteral("%lld"), QString::number(m_apps.pendingUninstallIDs.size()));
}

QList<AlertAction> ContentView::uninstallConfirmationActions() {
    return {
        AlertAction{QStringLiteral("Annuler"), AlertAction::Role::cancel,
                    [this] { setPendingUninstallBinding(false); }},
        AlertAction{QStringLiteral("Désinstaller"), AlertAction::Role::destructive,
                    [this] { confirmPendingUninstall(); }},
    };
}

void ContentView::confirmPendingUninstall() {
    const QList<QUuid> ids = std::exchange(m_apps.pendingUninstallIDs, {});
    markChanged(StateArea::apps);
    uninstallApps(ids);
}

QCoro::Task<> ContentView::uninstallApps(QList<QUuid> ids) {
    // The section keeps a second run from starting; a call that slips past it while one runs changes nothing.
    if (ids.isEmpty() || m_apps.isUninstallingSelection)
        co_return;
    if (!m_startup.adminSession.sessionActive && !ensureAdminSessionForUninstall()) {
        m_apps.uninstallStatus = QStringLiteral("Suppression annulée: autorisation administrateur refusée.");
        m_apps.isUninstallingSelection = false;
        markChanged(StateArea::apps);
        co_return;
    }
    beginUninstallSelection(ids);

    const TaskHandlePtr sweep = newTaskHandle();
    runShredSweep(ids, sweep);
    const TaskHandlePtr pause = newTaskHandle();
    // The record cancels its handles only when it goes away: nothing of it may be touched then.
    if (!co_await pause->sleep(m_platform.layout.shredPause))
        co_return;
    sweep->cancel();

    const UninstallSummary summary = summarize(uninstallSelectedApps(ids), ids.size());
    m_apps.uninstallStatus = summary.status();
    markChanged(StateArea::apps);
    addMissionEvent(QStringLiteral("Désinstallation terminée"), summary.eventDetail(), MissionEvent::Level::info);
}

bool ContentView::ensureAdminSessionForUninstall() {
    AdminSessionManager& session = m_startup.adminSession;
    if (!session.sessionActive) {
        if (!session.activate(m_platform.layout.osascript)) {
            m_startup.adminSessionEnabled = false;
            m_startup.adminSessionStatus = QStringLiteral("Activation admin refusée");
            markChanged(StateArea::startup);
            reportError(session.lastActivationError.value_or(QStringLiteral("Activation admin refusée")));
            return false;
        }
        session.sessionActive = true;
    }
    m_startup.adminSessionEnabled = true;
    m_startup.adminSessionStatus = QStringLiteral("Mode admin actif pour cette session");
    markChanged(StateArea::startup);
    return true;
}

void ContentView::beginUninstallSelection(const QList<QUuid>& ids) {
    m_apps.isUninstallingSelection = true;
    addMissionEvent(QStringLiteral("Désinstallation"),
                    QString::number(ids.size()) + QStringLiteral(" app(s) sélectionnée(s)"),
                    MissionEvent::Level::warning);
    for (const QUuid& id : ids) {
        m_apps.shreddingSweepByID.insert(id, 1.0);
        m_apps.shreddingAppIDs.insert(id);
    }
    markChanged(StateArea::apps);
    play(RetroSound::shred);
}

// The names are eaten from 1 down to 0 at an even pace over the animation's length.
QCoro::Task<> ContentView::runShredSweep(QList<QUuid> ids, TaskHandlePtr handle) {
    const double length = double(std::max<qint64>(m_platform.layout.shredAnimation.count(), 1));
    QElapsedTimer clock;
    clock.start();
    while (true) {
        const double sweep = std::max(0.0, 1.0 - double(clock.elapsed()) / length);
        for (const QUuid& id : ids) {
            if (m_apps.shreddingAppIDs.contains(id))
                m_apps.shreddingSweepByID.insert(id, sweep);
        }
        markChanged(StateArea::apps);
        if (sweep <= 0.0 || !co_await handle->sleep(shredFrame))
            co_return;
    }
}

QList<UninstallOutcome> ContentView::uninstallSelectedApps(const QList<QUuid>& ids) {
    QList<UninstallOutcome> outcomes;
    for (const QUuid& id : ids)
        outcomes.append(uninstallApp(id));
    for (const QUuid& id : ids) {
        m_apps.selectedAppIDs.remove(id);
        m_apps.shreddingAppIDs.remove(id);
        m_apps.shreddingSweepByID.remove(id);
    }
    m_apps.isUninstallingSelection = false;
    markChanged(StateArea::apps);
    return outcomes;
}

UninstallOutcome ContentView::uninstallApp(const QUuid& id) {
    UninstallOutcome outcome;
    const auto found = std::find_if(m_apps.installedApps.cbegin(), m_apps.installedApps.cend(),
                                    [&id](const InstalledApp& app) { return app.id == id; });
    if (found == m_apps.installedApps.cend())
        return outcome;
    const InstalledApp app = *found;
    outcome.name = app.name;
    if (!app.canRemove || UninstallPaths::isProtected(app.path, m_platform.layout)) {
        outcome.errorMessage = QStringLiteral("Application protégée: ") + app.name;
        return outcome;
    }

    if (const std::optional<TrashMoveError> error = moveItemToTrash(app.path)) {
        outcome.errorMessage = bundleFailureMessage(app.name, *error);
    } else {
        outcome.appMoved = true;
        outcome.freedBytes = bundleBytes(app.sizeGB);
    }

    for (const AppFileEntry& entry : m_apps.selectedAppFilesByID.value(id)) {
        // A residual removed since the scan is skipped; a link counts as there even when its target is gone.
        if (!entry.isResidual || !entryExists(entry.path))
            continue;
        if (moveItemToTrash(entry.path)) {
            ++outcome.residualsFailed;
        } else {
            ++outcome.residualsMoved;
            outcome.freedBytes += entry.sizeBytes;
        }
    }

    if (outcome.appMoved) {
        m_apps.appFootprintGB = std::max(m_apps.appFootprintGB - app.sizeGB, 0.0);
        m_apps.installedApps.removeIf([&id](const InstalledApp& listed) { return listed.id == id; });
    }
    m_apps.selectedAppFilesByID.remove(id);
    m_apps.liveScanRowsByAppID.remove(id);
    m_apps.fileScanProgressByAppID.remove(id);
    m_apps.loadingFilesForAppIDs.remove(id);
    m_apps.fileScanTimedOutByAppID.remove(id);
    markChanged(StateArea::apps);
    return outcome;
}
