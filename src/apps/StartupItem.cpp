#include "apps/StartupItem.h"

namespace {
StartupItem placeholder(const char* name, const char* path, const char* label) {
    StartupItem item;
    item.name = QString::fromUtf8(name);
    item.source = QStringLiteral("LaunchAgent");
    // The "~" is never expanded: these records are samples, and every edit refuses a relative path.
    item.path = QString::fromUtf8(path);
    item.label = QString::fromUtf8(label);
    return item;
}
} // namespace

QList<StartupItem> StartupItem::placeholders() {
    static const QList<StartupItem> items = {
        placeholder("Dropbox", "~/Library/LaunchAgents/com.dropbox.DropboxMacUpdate.agent.plist",
                    "com.dropbox.DropboxMacUpdate.agent"),
        placeholder("Slack", "~/Library/LaunchAgents/com.tinyspeck.slackmacgap.plist", "com.tinyspeck.slackmacgap"),
    };
    return items;
}
