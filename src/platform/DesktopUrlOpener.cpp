/*
 * Hands each URL unchanged to Qt's desktop services and returns their success flag.
 */
#include "platform/DesktopUrlOpener.h"

#include <QDesktopServices>

bool DesktopUrlOpener::open(const QUrl& url) {
    return QDesktopServices::openUrl(url);
}
