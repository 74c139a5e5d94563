/*
 * Keeps the last menu and badge and counts the menu builds.
 */
#include "support/FakeTray.h"

void FakeTray::setMenu(const QList<TrayMenuEntry>& entries) {
    menu = entries;
    ++menuBuilds;
}

void FakeTray::setBadge(int count, const QString& text) {
    badge = count;
    toolTip = text;
}
