#include "platform/Platform.h"

#include "platform/DBusNotifier.h"

Platform Platform::real() {
    Platform platform;
    platform.layout = SystemLayout::fromEnvironment();
    platform.defaults = std::make_shared<SettingsDefaultsStore>();
    platform.notifier = std::make_shared<DBusNotifier>();
    return platform;
}
