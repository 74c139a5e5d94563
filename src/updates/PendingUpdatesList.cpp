#include "updates/PendingUpdatesList.h"

#include <nlohmann/json.hpp>

namespace PendingUpdatesList {

MenuBarPendingUpdate fromCandidate(const UpdateCandidate& candidate) {
    return {candidate.name, candidate.currentVersion, candidate.latestVersion,
            UpdatePlatforms::displayName(candidate.platform)};
}

QString identity(const MenuBarPendingUpdate& update) {
    return update.platform + QLatin1Char('|') + update.name + QLatin1Char('|') + update.latestVersion;
}

std::optional<QString> encode(const QList<MenuBarPendingUpdate>& updates) {
    nlohmann::ordered_json array = nlohmann::ordered_json::array();
    for (const MenuBarPendingUpdate& update : updates) {
        nlohmann::ordered_json object;
        object["name"] = update.name.toStdString();
        object["currentVersion"] = update.currentVersion.toStdString();
        object["latestVersion"] = update.latestVersion.toStdString();
        object["platform"] = update.platform.toStdString();
        array.push_back(std::move(object));
    }
    std::string text;
    try {
        text = array.dump();
    } catch (const nlohmann::json::exception&) {
        return std::nullopt;
    }
    // Stored values written by the original program carry "\/" for a slash; in this output a slash can only
    // stand inside a string value, so escaping every one is exact.
    QString json = QString::fromStdString(text);
    json.replace(QLatin1Char('/'), QStringLiteral("\\/"));
    return json;
}

} // namespace PendingUpdatesList
