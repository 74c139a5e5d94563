#include "platform/Platform.h"

#include "platform/DBusFileRevealer.h"
#include "platform/DBusNotifier.h"
#include "platform/DesktopUrlOpener.h"
#include "platform/FreedesktopTrash.h"
#include "platform/KeychainCredentialStore.h"
#include "platform/QtNetworkAccess.h"
#include "platform/XdgAutostartLoginItem.h"

#include <QCoreApplication>

Platform Platform::real() {
    Platform platform;
    platform.layout = SystemLayout::fromEnvironment();
    platform.defaults = std::make_shared<SettingsDefaultsStore>();
    platform.notifier = std::make_shared<DBusNotifier>();
    platform.urlOpener = std::make_shared<DesktopUrlOpener>();
    platform.fileRevealer = std::make_shared<DBusFileRevealer>();
    platform.trash = std::make_shared<FreedesktopTrash>();
    platform.credentials = std::make_shared<KeychainCredentialStore>();
    platform.loginItem = std::make_shared<XdgAutostartLoginItem>(QCoreApplication::applicationFilePath());
    platform.network = std::make_shared<QtNetworkAccess>();
    return platform;
}
