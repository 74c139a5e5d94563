#include "apps/AdminSessionManager.h"

#include "apps/UninstallPaths.h"
#include "platform/ChildProcess.h"
#include "platform/Trash.h"

#include <QDir>
#include <QFile>

#include <sys/stat.h>

namespace {

const QString promptText =
    QStringLiteral("Tidewright a besoin des privilèges administrateur pour activer le mode admin.");

// The dialog waits for the user, so the tool gets no deadline.
ChildProcessResult runAdminTool(const QString& osascript, const QString& script) {
    ChildProcessOptions options;
    options.timeout = std::chrono::milliseconds(-1);
    return runChildProcess(osascript, {QStringLiteral("-e"), script}, options);
}

// The tool's error output, decoded with invalid bytes replaced and trimmed.
QString errorOutput(const ChildProcessResult& run) {
    return QString::fromUtf8(run.standardError).trimmed();
}

bool exists(const QString& path) {
    struct stat entry {};
    return ::lstat(QFile::encodeName(path).constData(), &entry) == 0;
}

AdminSessionError refused(const QString& message) {
    return AdminSessionError{-1, message};
}

} // namespace

bool AdminSessionManager::activate(const QString& osascript) {
    if (qEnvironmentVariableIsSet("APP_SANDBOX_CONTAINER_ID")) {
        lastActivationError = QStringLiteral("App Sandbox actif: le prompt admin via Apple Events peut être bloqué.");
        return false;
    }
    const ChildProcessResult run = runAdminTool(osascript, activationScript());
    if (!run.started) {
        lastActivationError = QStringLiteral("Exécution osascript impossible: ") + run.launchError;
        return false;
    }
    if (run.succeeded()) {
        lastActivationError.reset();
        return true;
    }
    const QString output = errorOutput(run);
    lastActivationError = output.isEmpty() ? QStringLiteral("osascript a échoué (code ") +
                                                 QString::number(run.exitCode) + QStringLiteral(").")
                                           : output;
    return false;
}

std::optional<AdminSessionError> AdminSessionManager::moveItemToTrashAsAdmin(const QString& path,
                                                                             const SystemLayout& layout, Trash& trash) {
    const QString refusal = UninstallPaths::trashRefusal(path, layout);
    if (!refusal.isEmpty())
        return refused(refusal);
    const QString item = QDir::cleanPath(path);
    if (!exists(item))
        return refused(QStringLiteral("Élément introuvable: ") + item);
    const TrashSlot slot = trash.reserveSlot(item);
    if (!slot.isValid())
        return refused(slot.error);

    const ChildProcessResult run = runAdminTool(layout.osascript, moveScript(item, slot.destination));
    // The tool's status alone does not prove the move: the item must have left its place for the slot.
    const bool moved = run.succeeded() && !exists(item) && exists(slot.destination);
    if (moved)
        return std::nullopt;
    trash.releaseSlot(slot);
    if (!run.started)
        return refused(run.launchError);
    const QString output = errorOutput(run);
    const QString message = output.isEmpty() ? QStringLiteral("Échec du déplacement admin vers la corbeille (code ") +
                                                   QString::number(run.exitCode) + QStringLiteral(").")
                                             : output;
    return AdminSessionError{run.exitCode, message};
}

QString AdminSessionManager::shellQuoted(const QString& text) {
    QString quoted = text;
    quoted.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

QString AdminSessionManager::appleScriptEscaped(const QString& text) {
    QString escaped = text;
    escaped.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    escaped.replace(QLatin1Char('"'), QStringLiteral("\\\""));
    return escaped;
}

QString AdminSessionManager::activationScript() {
    return QStringLiteral("do shell script \"true\" with prompt \"") + promptText +
           QStringLiteral("\" with administrator privileges");
}

QString AdminSessionManager::moveScript(const QString& item, const QString& destination) {
    // -n and -T: the item becomes exactly the destination name, and whatever lies there stays untouched.
    const QString command =
        QStringLiteral("/bin/mv -n -T ") + shellQuoted(item) + QLatin1Char(' ') + shellQuoted(destination);
    return QStringLiteral("do shell script \"") + appleScriptEscaped(command) +
           QStringLiteral("\" with administrator privileges");
}
