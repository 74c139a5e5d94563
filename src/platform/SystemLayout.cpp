#include "platform/SystemLayout.h"

#include <QDir>
#include <QStandardPaths>

SystemLayout SystemLayout::fromEnvironment() {
    SystemLayout layout;
    layout.home = QDir::homePath();
    layout.userCaches = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    layout.trash = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Trash");
    layout.temporaryFolder = QDir::tempPath();
    return layout;
}
