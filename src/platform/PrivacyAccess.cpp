#include "platform/PrivacyAccess.h"

#include <QFile>

#include <unistd.h>

namespace PrivacyAccess {

bool processMayRead(const QString& path) {
    if (path.isEmpty())
        return false;
    return ::access(QFile::encodeName(path).constData(), R_OK) == 0;
}

bool accessibilityTrusted(bool) {
    return false;
}

} // namespace PrivacyAccess
