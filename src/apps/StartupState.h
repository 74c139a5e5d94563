#pragma once

#include "apps/AdminSessionManager.h"
#include "apps/PermissionCheck.h"
#include "apps/StartupEditTurns.h"
#include "apps/StartupItem.h"
#include "platform/Localized.h"

#include <QList>
#include <QString>

// Startup items, the permission checks and the administrator session.
struct StartupState {
    qint64 startupItemsEnabled = 17;
    QList<StartupItem> startupItems = StartupItem::placeholders();
    bool isLoadingStartupItems = false;
    QString startupStatus = Localized::text(QStringLiteral("status.inventoryNotStarted"));
    QString startupAverageText = QStringLiteral("N/A (historique insuffisant)");
    QList<PermissionCheck> permissionChecks = PermissionCheck::initialChecks();
    bool adminSessionEnabled = false;
    QString adminSessionStatus = Localized::text(QStringLiteral("status.adminInactive"));
    AdminSessionManager adminSession; // the session itself; adminSessionEnabled is the views' copy of its flag
    StartupEditTurns editTurns;
};
