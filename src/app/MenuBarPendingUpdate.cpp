#include "app/MenuBarPendingUpdate.h"

#include <nlohmann/json.hpp>

namespace MenuBarPendingUpdates {

namespace {
const char* const fields[] = {"name", "currentVersion", "latestVersion", "platform"};
}

QList<MenuBarPendingUpdate> decode(const QString& json) {
    const nlohmann::json document = nlohmann::json::parse(json.toStdString(), nullptr, false);
    if (document.is_discarded() || !document.is_array())
        return {};
    QList<MenuBarPendingUpdate> updates;
    for (const auto& object : document) {
        if (!object.is_object())
            return {};
        QString values[4];
        for (int i = 0; i < 4; ++i) {
            const auto found = object.find(fields[i]);
            if (found == object.end() || !found->is_string())
                return {};
            values[i] = QString::fromStdString(found->get<std::string>());
        }
        updates.append({values[0], values[1], values[2], values[3]});
    }
    return updates;
}

} // namespace MenuBarPendingUpdates
