#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>

enum class PermissionKind { fullDiskAccess, filesAndFolders, accessibility };

enum class PermissionState { granted, required, unknown };

struct PermissionCheck {
    QUuid id;
    PermissionKind kind = PermissionKind::fullDiskAccess;
    QString title;
    QString description;
    PermissionState state = PermissionState::unknown;

    // The three checks in their unknown state. Built once per process so that the rows keep their identity
    // across refreshes: every call returns the same ids.
    static QList<PermissionCheck> initialChecks();

    // Addresses of the system's settings panes, each list in the order to try.
    static QStringList privacyPaneAddresses();
    static QStringList fullDiskAccessPaneAddresses();
};
