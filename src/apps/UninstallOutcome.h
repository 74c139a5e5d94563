#pragma once

#include <QString>

#include <optional>

// What the uninstall did for one requested application.
struct UninstallOutcome {
    QString name;               // empty when the identifier named no listed application
    bool appMoved = false;      // the bundle reached the Trash
    qint64 residualsMoved = 0;  // residual files or folders moved to the Trash
    qint64 residualsFailed = 0; // residual files or folders that existed but could not be moved
    quint64 freedBytes = 0;     // the bundle's bytes when it moved, plus the recorded size of each moved residual
    std::optional<QString> errorMessage; // the protection or bundle-failure text of this application
};
