#pragma once

#include "app/MenuBarPendingUpdate.h"
#include "updates/UpdateRecords.h"

#include <optional>

// The writer's side of the pending-updates text stored under "menuBar.pendingUpdatesJSON" (the tray controller
// decodes it with MenuBarPendingUpdates::decode).
namespace PendingUpdatesList {

MenuBarPendingUpdate fromCandidate(const UpdateCandidate& candidate);

// platform|name|latestVersion: two entries naming the same update have the same identity.
QString identity(const MenuBarPendingUpdate& update);

// Compact UTF-8 JSON, members in field order, "/" written as "\/"; nothing when a value cannot be encoded.
std::optional<QString> encode(const QList<MenuBarPendingUpdate>& updates);

} // namespace PendingUpdatesList
