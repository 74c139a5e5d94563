#include "platform/SystemLayout.h"

#include <QDir>

namespace {

// An XDG base folder: the variable when it holds an absolute path; an empty or relative value is ignored, as the
// XDG rules say, and the folder under home stands in its place.
QString xdgFolder(const char* variable, const QString& home, const QString& fallbackRelative) {
    const QString value = qEnvironmentVariable(variable);
    if (QDir::isAbsolutePath(value))
        return QDir::cleanPath(value);
    return home + QLatin1Char('/') + fallbackRelative;
}

// The process's temporary folder, without a trailing slash: $TMPDIR when absolute, else /tmp.
QString processTemporaryFolder() {
    const QString value = qEnvironmentVariable("TMPDIR");
    return QDir::isAbsolutePath(value) ? QDir::cleanPath(value) : QStringLiteral("/tmp");
}

} // namespace

SystemLayout SystemLayout::fromEnvironment() {
    SystemLayout layout;
    layout.home = QDir::homePath();
    layout.userCaches = xdgFolder("XDG_CACHE_HOME", layout.home, QStringLiteral(".cache"));
    layout.trash = xdgFolder("XDG_DATA_HOME", layout.home, QStringLiteral(".local/share")) + QStringLiteral("/Trash");
    layout.temporaryFolder = processTemporaryFolder();
    return layout;
}
