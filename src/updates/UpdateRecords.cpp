#include "updates/UpdateRecords.h"

#include "platform/Localized.h"

namespace {

struct CatalogEntry {
    UpdatePlatform platform;
    const char* name;
    const char* icon;
    const char* detail;
};

constexpr CatalogEntry catalogEntries[] = {
    {UpdatePlatform::appStore, "Mac App Store", "storefront", "Apps Apple + éditeurs App Store"},
    {UpdatePlatform::homebrew, "Homebrew", "terminal", "Formulae et Casks"},
    {UpdatePlatform::setapp, "Setapp", "square.stack.3d.up", "Suite applicative Setapp"},
    {UpdatePlatform::microsoftAutoUpdate, "Microsoft AutoUpdate", "m.circle", "Office, Teams, OneDrive"},
    {UpdatePlatform::adobeCreativeCloud, "Adobe Creative Cloud", "paintpalette",
     "Photoshop, Illustrator, Premiere Pro"},
    {UpdatePlatform::jetBrainsToolbox, "JetBrains Toolbox", "hammer", "IDEs JetBrains"},
    {UpdatePlatform::steam, "Steam", "gamecontroller", "Jeux et client Steam"},
    {UpdatePlatform::epicGames, "Epic Games", "shield", "Launcher et jeux Epic"},
    {UpdatePlatform::macOS, "Système macOS", "laptopcomputer", "Correctifs sécurité et système"},
    {UpdatePlatform::directVendor, "Éditeurs directs", "network", "Apps installées hors store"},
};

QList<UpdateSource> buildCatalog() {
    QList<UpdateSource> sources;
    for (const auto& entry : catalogEntries) {
        UpdateSource source;
        source.platform = entry.platform;
        source.name = QString::fromUtf8(entry.name);
        source.icon = QString::fromUtf8(entry.icon);
        source.detail = QString::fromUtf8(entry.detail);
        source.status = UpdateStatus::checking;
        sources.append(source);
    }
    return sources;
}

} // namespace

QString UpdatePlatforms::displayName(UpdatePlatform platform) {
    if (platform == UpdatePlatform::directVendor)
        return QStringLiteral("Éditeur direct");
    for (const auto& entry : catalogEntries) {
        if (entry.platform == platform)
            return QString::fromUtf8(entry.name);
    }
    return {};
}

QString UpdateStatuses::localizedLabel(UpdateStatus status) {
    switch (status) {
    case UpdateStatus::upToDate:
        return Localized::text(QStringLiteral("update.status.upToDate"));
    case UpdateStatus::updatesAvailable:
        return Localized::text(QStringLiteral("update.status.available"));
    case UpdateStatus::checking:
        return Localized::text(QStringLiteral("update.status.checking"));
    case UpdateStatus::unreachable:
        return Localized::text(QStringLiteral("update.status.offline"));
    }
    return {};
}

UpdateSource UpdateSource::replacing(const QString& newDetail, UpdateStatus newStatus) const {
    UpdateSource source = *this;
    source.id = QUuid::createUuid();
    source.detail = newDetail;
    source.status = newStatus;
    return source;
}

const QList<UpdateSource>& UpdateSource::catalog() {
    static const QList<UpdateSource> sources = buildCatalog();
    return sources;
}
