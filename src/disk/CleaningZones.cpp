/*
 * Describes the cleaning zones and turns each into checked folders. table() gives the zones their
 * titles and paths, foldersOf() maps a zone to the folders it covers, and rootsOf() has each one
 * checked. measure() works from those checked roots and skips refused ones, so a zone with an
 * unusable path counts as 0 instead of failing.
 */
#include "disk/CleaningZones.h"

#include "platform/FolderAllocatedSize.h"

#include <QFile>

#include <unistd.h>

namespace CleaningZones {

QList<CleaningTarget> table(const SystemLayout& layout) {
    using Kind = CleaningTargetKind;
    // The fields are filled by position: kind, title, path, description, then the size. Reordering
    // the record's fields means reordering each row.
    return {
        {Kind::userCaches, QStringLiteral("Caches utilisateur"), layout.userCaches,
         QStringLiteral("Caches d'applications, recréés automatiquement."), 0},
        {Kind::userLogs, QStringLiteral("Logs utilisateur"), layout.userPath(layout.userLogsRelative),
         QStringLiteral("Journaux applicatifs non critiques."), 0},
        {Kind::trash, QStringLiteral("Corbeille utilisateur"), layout.trash,
         QStringLiteral("Fichiers déjà supprimés mais encore présents."), 0},
        {Kind::temporaryFiles, QStringLiteral("Temporaires système (utilisateur)"), layout.temporaryFolder,
         QStringLiteral("Fichiers temporaires pouvant être supprimés."), 0},
        {Kind::safariCaches, QStringLiteral("Caches Safari"), layout.userPath(layout.safariCachesRelative),
         QStringLiteral("Caches locaux du navigateur Safari."), 0},
        {Kind::xcodeDerivedData, QStringLiteral("Xcode DerivedData"), layout.userPath(layout.xcodeDerivedDataRelative),
         QStringLiteral("Builds et index temporaires Xcode."), 0},
        {Kind::xcodeArchives, QStringLiteral("Xcode Archives"), layout.userPath(layout.xcodeArchivesRelative),
         QStringLiteral("Archives d'anciennes builds Xcode."), 0},
        {Kind::simulatorCaches, QStringLiteral("Caches Simulateur iOS"),
         layout.userPath(layout.simulatorCachesRelative), QStringLiteral("Caches générés par les simulateurs iOS."), 0},
    };
}

std::vector<std::string> foldersOf(const CleaningTarget& zone) {
    const std::string path = QFile::encodeName(zone.path).toStdString();
    // An empty or relative path gives no folder at all, so nothing is resolved against the current
    // directory and the zone measures 0.
    if (path.empty() || path.front() != '/')
        return {};
    // A Trash at /t gives /t/files and /t/info. The Trash folder itself is not in the list, so its
    // other contents are not counted.
    if (zone.kind == CleaningTargetKind::trash)
        return {path + "/files", path + "/info"};
    return {path};
}

std::vector<CleaningZoneRoot> rootsOf(const CleaningTarget& zone, FileSystemCalls& calls) {
    // Only the temporary folder may be one that other users write in too.
    const bool sharedAllowed = zone.kind == CleaningTargetKind::temporaryFiles;
    // Refused folders stay in the list; a caller must look at `accepted` before using a root.
    std::vector<CleaningZoneRoot> roots;
    if (zone.kind != CleaningTargetKind::trash) {
        for (const std::string& folder : foldersOf(zone))
            roots.push_back(CleaningZoneRoots::check(folder, sharedAllowed, calls));
        return roots;
    }
    // The Trash folder itself must pass the checks before its files/ and info/ are looked at, and they must sit
    // on its own mount: a files/ that is a bind mount of another folder is that folder, not the Trash.
    const CleaningZoneRoot trash = CleaningZoneRoots::check(QFile::encodeName(zone.path).toStdString(), false, calls);
    for (const std::string& folder : foldersOf(zone)) {
        // When the Trash is refused, a default root stands in, and it is not accepted.
        CleaningZoneRoot root = trash.accepted ? CleaningZoneRoots::check(folder, false, calls) : CleaningZoneRoot{};
        // The mount is compared as well as the device, because a bind mount from the same file
        // system has the same device number.
        if (root.status.device != trash.status.device || root.status.mountId != trash.status.mountId)
            root.accepted = false;
        roots.push_back(root);
    }
    return roots;
}

quint64 measure(const CleaningTarget& zone, FileSystemCalls& calls) {
    quint64 total = 0;
    for (const CleaningZoneRoot& root : rootsOf(zone, calls)) {
        if (!root.accepted)
            continue;
        FolderSizeOptions options;
        // The check looked at the folder without following a link, so the measure must not follow
        // one either if the folder is replaced in between.
        options.followRootLink = false;
        // In a shared folder only the user's own entries count, in line with what a cleaning may
        // remove there.
        options.ownTopLevelEntriesOnly = root.shared;
        options.owner = ::geteuid();
        total += FolderAllocatedSize::measure(root.path, options, calls);
    }
    return total;
}

} // namespace CleaningZones
