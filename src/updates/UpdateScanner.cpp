#include "updates/UpdateScanner.h"

#include <QFileInfo>

namespace {

using Sources = QList<UpdateSource>;
using Candidates = QList<UpdateCandidate>;

void applyOutcome(UpdatePlatform platform, const QString& detail, UpdateStatus status, Sources& sources) {
    for (UpdateSource& source : sources) {
        if (source.platform == platform) {
            source = source.replacing(detail, status);
            return;
        }
    }
}

// The common shape of a tool-backed platform: failure lines first, then the count of what the parser found.
struct ListingTexts {
    QString failed;
    UpdateStatus failedStatus;
    QString countSuffix; // after the number
    QString none;
};

void applyListing(UpdatePlatform platform, const UpdateToolResult& result, const Candidates& parsed,
                  const ListingTexts& texts, Sources& sources, Candidates& candidates) {
    if (result.isFailed()) {
        applyOutcome(platform, texts.failed, texts.failedStatus, sources);
        return;
    }
    candidates.append(parsed);
    if (parsed.isEmpty())
        applyOutcome(platform, texts.none, UpdateStatus::upToDate, sources);
    else
        applyOutcome(platform, QString::number(parsed.size()) + texts.countSuffix, UpdateStatus::updatesAvailable,
                     sources);
}

bool exists(const QString& path) {
    return !path.isEmpty() && QFileInfo::exists(path);
}

const QStringList masArguments = {QStringLiteral("outdated")};

} // namespace

UpdateScanner::UpdateScanner(SystemLayout layout) : m_layout(std::move(layout)) {}

UpdateScanResult UpdateScanner::scan(std::optional<UpdatePlatform> platform) const {
    Sources sources = UpdateSource::catalog();
    Candidates candidates;
    if (!platform) {
        for (UpdatePlatform each : UpdatePlatforms::all)
            scanPlatform(each, sources, candidates);
        return {sources, candidates};
    }
    scanPlatform(*platform, sources, candidates);
    UpdateScanResult result;
    for (const UpdateSource& source : sources) {
        if (source.platform == *platform)
            result.sources.append(source);
    }
    for (const UpdateCandidate& candidate : candidates) {
        if (candidate.platform == *platform)
            result.candidates.append(candidate);
    }
    return result;
}

void UpdateScanner::scanPlatform(UpdatePlatform platform, Sources& sources, Candidates& candidates) const {
    switch (platform) {
    case UpdatePlatform::appStore:
        return scanAppStore(sources, candidates);
    case UpdatePlatform::homebrew:
        return scanHomebrew(sources, candidates);
    case UpdatePlatform::setapp:
        return detectPresence(m_layout.setappApp, platform,
                              QStringLiteral("Setapp détecté. API locale de listing updates non publique"),
                              QStringLiteral("Setapp non détecté sur ce Mac"), sources);
    case UpdatePlatform::microsoftAutoUpdate:
        return scanMicrosoftAutoUpdate(sources, candidates);
    case UpdatePlatform::adobeCreativeCloud:
        return scanAdobeCreativeCloud(sources, candidates);
    case UpdatePlatform::jetBrainsToolbox:
        return detectPresence(m_layout.jetBrainsToolboxApp, platform,
                              QStringLiteral("JetBrains Toolbox détecté. Pas de CLI stable pour liste updates"),
                              QStringLiteral("JetBrains Toolbox non détecté"), sources);
    case UpdatePlatform::steam:
        return detectPresence(m_layout.steamApp, platform,
                              QStringLiteral("Steam détecté. Pas d'API locale fiable pour inventaire updates"),
                              QStringLiteral("Steam non détecté"), sources);
    case UpdatePlatform::epicGames:
        return detectPresence(m_layout.epicGamesLauncherApp, platform,
                              QStringLiteral("Epic détecté. Pas d'API locale fiable pour inventaire updates"),
                              QStringLiteral("Epic Games non détecté"), sources);
    case UpdatePlatform::macOS:
        return scanMacOS(sources, candidates);
    case UpdatePlatform::directVendor:
        return applyOutcome(platform, QStringLiteral("Scan universel éditeur direct non standardisé"),
                            UpdateStatus::checking, sources);
    }
}

// Both paths always run, each with the full time limit; the first listing wins.
UpdateToolResult UpdateScanner::runOnTwoPaths(const QString& first, const QString& second,
                                              const QStringList& arguments) const {
    const UpdateToolResult firstResult =
        runTool(first, arguments, m_layout.updateToolTimeout, m_layout.updateToolKillGrace);
    const UpdateToolResult secondResult =
        runTool(second, arguments, m_layout.updateToolTimeout, m_layout.updateToolKillGrace);
    return combineTwoPaths(firstResult, secondResult);
}

std::optional<QString> UpdateScanner::locateHomebrew() const {
    for (const QString& path : {m_layout.brewAppleSilicon, m_layout.brewIntel}) {
        if (isExecutableFile(path))
            return path;
    }
    return std::nullopt;
}

std::pair<UpdateToolResult, QString> UpdateScanner::runMasOutdated() const {
    const UpdateToolResult result = runOnTwoPaths(m_layout.masAppleSilicon, m_layout.masIntel, masArguments);
    if (!result.isMissing())
        return {result, {}};
    const std::optional<QString> brew = locateHomebrew();
    if (!brew)
        return {UpdateToolResult::missing(), QStringLiteral("Outil mas non installé et Homebrew absent")};

    const QStringList installArguments = {QStringLiteral("install"), QStringLiteral("mas")};
    const UpdateToolResult install =
        runTool(*brew, installArguments, m_layout.masInstallTimeout, m_layout.updateToolKillGrace);
    if (install.isMissing())
        return {UpdateToolResult::missing(), QStringLiteral("Homebrew détecté mais exécutable indisponible")};
    if (install.isFailed())
        return {UpdateToolResult::missing(), QStringLiteral("Échec de l'installation auto de mas via Homebrew")};

    const UpdateToolResult retry = runOnTwoPaths(m_layout.masAppleSilicon, m_layout.masIntel, masArguments);
    if (retry.isMissing())
        return {retry, QStringLiteral("Installation auto de mas incomplète")};
    return {retry, {}};
}

void UpdateScanner::scanAppStore(Sources& sources, Candidates& candidates) const {
    const auto [result, message] = runMasOutdated();
    if (result.isMissing())
        return applyOutcome(UpdatePlatform::appStore, message, UpdateStatus::unreachable, sources);
    const Candidates parsed = result.isOutput() ? parseToolLines(result.text, parseMasOutdatedLine) : Candidates{};
    applyListing(UpdatePlatform::appStore, result, parsed,
                 {QStringLiteral("Impossible d'interroger l'App Store"), UpdateStatus::unreachable,
                  QStringLiteral(" app(s) App Store obsolète(s)"),
                  QStringLiteral("Aucune app App Store à mettre à jour")},
                 sources, candidates);
}

void UpdateScanner::scanHomebrew(Sources& sources, Candidates& candidates) const {
    const QStringList arguments = {QStringLiteral("outdated"), QStringLiteral("--json=v2")};
    const UpdateToolResult result = runOnTwoPaths(m_layout.brewAppleSilicon, m_layout.brewIntel, arguments);
    if (result.isMissing())
        return applyOutcome(UpdatePlatform::homebrew, QStringLiteral("Homebrew non installé"),
                            UpdateStatus::unreachable, sources);
    const Candidates parsed = result.isOutput() ? parseHomebrewOutdatedJSON(result.text) : Candidates{};
    applyListing(UpdatePlatform::homebrew, result, parsed,
                 {QStringLiteral("Impossible d'interroger Brew"), UpdateStatus::unreachable,
                  QStringLiteral(" package(s) obsolète(s)"), QStringLiteral("Aucune app Brew à mettre à jour")},
                 sources, candidates);
}

void UpdateScanner::scanMicrosoftAutoUpdate(Sources& sources, Candidates& candidates) const {
    const QStringList arguments = {QStringLiteral("--list")};
    const UpdateToolResult result = runOnTwoPaths(m_layout.msupdateInAutoUpdateApp, m_layout.msupdate, arguments);
    if (result.isMissing())
        return markPlatformDetection(m_layout.microsoftAutoUpdateFolder, UpdatePlatform::microsoftAutoUpdate, sources);
    const Candidates parsed = result.isOutput() ? parseToolLines(result.text, parseMsupdateLine) : Candidates{};
    applyListing(UpdatePlatform::microsoftAutoUpdate, result, parsed,
                 {QStringLiteral("Microsoft AutoUpdate détecté mais scan impossible"), UpdateStatus::checking,
                  QStringLiteral(" app(s) Microsoft à mettre à jour"), QStringLiteral("Suite Microsoft à jour")},
                 sources, candidates);
}

void UpdateScanner::scanAdobeCreativeCloud(Sources& sources, Candidates& candidates) const {
    const QStringList arguments = {QStringLiteral("--action=list")};
    const UpdateToolResult result = runOnTwoPaths(m_layout.remoteUpdateManager, m_layout.rum, arguments);
    if (result.isMissing())
        return markPlatformDetection(m_layout.adobeCreativeCloudFolder, UpdatePlatform::adobeCreativeCloud, sources);
    const Candidates parsed =
        result.isOutput() ? parseToolLines(result.text, parseRemoteUpdateManagerLine) : Candidates{};
    applyListing(UpdatePlatform::adobeCreativeCloud, result, parsed,
                 {QStringLiteral("Adobe détecté mais scan impossible"), UpdateStatus::checking,
                  QStringLiteral(" app(s) Adobe à mettre à jour"), QStringLiteral("Suite Adobe à jour")},
                 sources, candidates);
}

void UpdateScanner::scanMacOS(Sources& sources, Candidates& candidates) const {
    const QStringList arguments = {QStringLiteral("-l")};
    const UpdateToolResult result =
        runTool(m_layout.softwareupdate, arguments, m_layout.softwareupdateTimeout, m_layout.updateToolKillGrace);
    if (result.isMissing())
        return applyOutcome(UpdatePlatform::macOS, QStringLiteral("Commande softwareupdate indisponible"),
                            UpdateStatus::unreachable, sources);
    const Candidates parsed = result.isOutput() ? parseSoftwareUpdateList(result.text) : Candidates{};
    applyListing(UpdatePlatform::macOS, result, parsed,
                 {QStringLiteral("Impossible d'interroger macOS"), UpdateStatus::unreachable,
                  QStringLiteral(" mise(s) à jour macOS détectée(s)"), QStringLiteral("Système macOS à jour")},
                 sources, candidates);
}

void UpdateScanner::detectPresence(const QString& path, UpdatePlatform platform, const QString& presentDetail,
                                   const QString& absentDetail, Sources& sources) {
    if (exists(path))
        applyOutcome(platform, presentDetail, UpdateStatus::checking, sources);
    else
        applyOutcome(platform, absentDetail, UpdateStatus::upToDate, sources);
}

void UpdateScanner::markPlatformDetection(const QString& path, UpdatePlatform platform, Sources& sources) {
    detectPresence(path, platform, QStringLiteral("Plateforme détectée, scan API dédié non disponible"),
                   QStringLiteral("Plateforme non détectée sur ce Mac"), sources);
}
