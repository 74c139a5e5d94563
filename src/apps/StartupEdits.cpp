// The launchd edits: the "Disabled" rewrite, the removal of a job and the launchctl runs.
#include "apps/StartupEdits.h"

#include "apps/LaunchdPlist.h"
#include "apps/StartupFiles.h"
#include "apps/StartupScanner.h"

#include "platform/ChildProcess.h"
#include "platform/PropertyList.h"
#include "platform/StoragePaths.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <variant>

namespace {

// launchctl answers at once for load and unload; the limit only keeps a wedged one from holding a job forever.
constexpr std::chrono::seconds launchctlTimeout{30};

struct Location {
    QString folder;
    QString name;
};

// The folder and entry name when the path names an entry directly inside one of the launchd folders; the
// refusal text otherwise. Relative paths (the "~/..." samples) are never resolved against anything.
std::variant<Location, QString> locate(const SystemLayout& layout, const QString& path) {
    if (!path.startsWith(QLatin1Char('/')))
        return QStringLiteral("Chemin non absolu");
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    Location location{path.left(slash), path.mid(slash + 1)};
    // No "." or ".." anywhere: the entry must sit in the folder itself, not reach it by a detour.
    const QStringList pieces = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    const bool plain =
        !location.name.isEmpty() && !pieces.contains(QStringLiteral(".")) && !pieces.contains(QStringLiteral(".."));
    if (plain) {
        const QString parent = QDir::cleanPath(location.folder);
        for (const LaunchdFolder& folder : StartupScanner::folders(layout)) {
            if (QDir::cleanPath(folder.path) == parent)
                return location;
        }
    }
    return QStringLiteral("Hors des dossiers launchd");
}

StartupEditError scannerError(int code) {
    const QString text = code == StartupEdits::unreadablePlist ? QStringLiteral("Impossible de lire le plist")
                                                               : QStringLiteral("Impossible d'écrire le plist");
    return StartupEditError{StartupEdits::errorDomain, code, text};
}

// The rewrite is XML, which can be many times the size of the list it came from (a binary list copies a shared
// object once per reference; XML escapes text and writes data in base64): a file the scan would refuse to read
// back is never written.
bool scanWouldRead(const QByteArray& xml) {
    return xml.size() <= StartupFiles::maxPlistBytes && PropertyList::withinLimits(xml);
}

StartupEditError deletionError(int error) {
    QString text;
    switch (error) {
    case ENOENT:
        text = QStringLiteral("Fichier introuvable");
        break;
    case EACCES:
    case EPERM:
        text = QStringLiteral("Permission refusée");
        break;
    case EROFS:
        text = QStringLiteral("Volume en lecture seule");
        break;
    default:
        text = QStringLiteral("Suppression impossible (%1)").arg(QString::fromLocal8Bit(std::strerror(error)));
    }
    return StartupEditError{QStringLiteral("POSIX"), error, text};
}

StartupEditError refusal(const QString& text) {
    return StartupEditError{StartupEdits::errorDomain, 0, text};
}

} // namespace

namespace StartupEdits {

std::optional<StartupEditError> setDisabled(const SystemLayout& layout, bool disabled, const QString& plistPath) {
    const auto location = locate(layout, plistPath);
    if (!std::holds_alternative<Location>(location))
        return scannerError(unreadablePlist);
    const StartupFiles::FolderEntry entry(std::get<Location>(location).folder, std::get<Location>(location).name);
    const auto data = entry.readRegularFile();
    const LaunchdPlist::DisabledRewrite rewrite =
        data ? LaunchdPlist::withDisabled(*data, disabled, StartupFiles::maxPlistBytes)
             : LaunchdPlist::DisabledRewrite{};
    if (!rewrite.readable)
        return scannerError(unreadablePlist);
    if (rewrite.tooLarge || (!rewrite.xml.isEmpty() && !scanWouldRead(rewrite.xml)))
        return StartupEditError{errorDomain, unwritablePlist, QStringLiteral("Plist trop volumineux une fois réécrit")};
    if (rewrite.xml.isEmpty() || entry.replaceAtomically(rewrite.xml) != 0)
        return scannerError(unwritablePlist);
    return std::nullopt;
}

std::optional<StartupEditError> removeJob(const SystemLayout& layout, const QString& plistPath) {
    const auto location = locate(layout, plistPath);
    if (const QString* refused = std::get_if<QString>(&location))
        return refusal(*refused);
    const StartupFiles::FolderEntry entry(std::get<Location>(location).folder, std::get<Location>(location).name);
    // A folder that cannot be opened as itself (a link, most often) is refused before launchctl is asked anything.
    if (const int error = entry.folderError(); error != 0 && error != ENOENT)
        return deletionError(error);
    if (entry.isDirectory())
        return refusal(QStringLiteral("N'est pas un fichier"));
    runLaunchctl(layout, plistPath, QStringLiteral("unload"));
    if (const int error = entry.remove())
        return deletionError(error);
    return std::nullopt;
}

bool runLaunchctl(const SystemLayout& layout, const QString& plistPath, const QString& verb) {
    // A child's arguments reach it as UTF-8, so a path holding bytes that are not would reach launchctl as the
    // path of another file, one whose name decodes to the same text; such a job is left to launchd.
    if (QFile::encodeName(plistPath) != StoragePaths::toNative(plistPath))
        return false;
    ChildProcessOptions options;
    options.timeout = launchctlTimeout;
    return runChildProcess(layout.launchctl, {verb, plistPath}, options).succeeded();
}

} // namespace StartupEdits
