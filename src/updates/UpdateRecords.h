#pragma once

#include <QList>
#include <QString>
#include <QUuid>

#include <array>

// Declaration order is the scan order and the order of the source list.
enum class UpdatePlatform {
    appStore,
    homebrew,
    setapp,
    microsoftAutoUpdate,
    adobeCreativeCloud,
    jetBrainsToolbox,
    steam,
    epicGames,
    macOS,
    directVendor,
};

namespace UpdatePlatforms {
inline constexpr std::array<UpdatePlatform, 10> all = {
    UpdatePlatform::appStore,
    UpdatePlatform::homebrew,
    UpdatePlatform::setapp,
    UpdatePlatform::microsoftAutoUpdate,
    UpdatePlatform::adobeCreativeCloud,
    UpdatePlatform::jetBrainsToolbox,
    UpdatePlatform::steam,
    UpdatePlatform::epicGames,
    UpdatePlatform::macOS,
    UpdatePlatform::directVendor,
};

// The name shown in the pending-updates list (differs from the catalog name for direct vendors).
QString displayName(UpdatePlatform platform);
} // namespace UpdatePlatforms

enum class UpdateStatus { upToDate, updatesAvailable, checking, unreachable };

namespace UpdateStatuses {
QString localizedLabel(UpdateStatus status);
} // namespace UpdateStatuses

enum class UpdatePriority { high, medium, low };

// One line of the source list. A scan never edits a line: it builds a new one (new id) with replacing().
struct UpdateSource {
    QUuid id = QUuid::createUuid();
    UpdatePlatform platform = UpdatePlatform::appStore;
    QString name;
    QString icon;
    QString detail;
    UpdateStatus status = UpdateStatus::checking;

    UpdateSource replacing(const QString& newDetail, UpdateStatus newStatus) const;

    // The ten lines in platform order, all `checking`; built once, the same ids for the life of the process.
    static const QList<UpdateSource>& catalog();
};

struct UpdateCandidate {
    QUuid id = QUuid::createUuid();
    QString name;
    UpdatePlatform platform = UpdatePlatform::appStore;
    QString currentVersion;
    QString latestVersion;
    bool needsUpdate = false;
    UpdatePriority priority = UpdatePriority::medium;
};

struct UpdateScanResult {
    QList<UpdateSource> sources;
    QList<UpdateCandidate> candidates;
};
