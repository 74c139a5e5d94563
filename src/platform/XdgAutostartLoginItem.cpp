#include "platform/XdgAutostartLoginItem.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString quotedArgument(const QString& text) {
    QString quoted = QStringLiteral("\"");
    for (const QChar c : text) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
            quoted += u'\\';
        quoted += c;
    }
    return quoted + u'"';
}

// Readers undo the string escapes of the whole value before they read the quoting, so every backslash of the
// quoted argument is escaped once more (a literal backslash ends up as four), and a line break in the path can
// never end the line and start a key of its own.
QString escapedString(const QString& text) {
    QString escaped;
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '\\':
            escaped += QStringLiteral("\\\\");
            break;
        case '\n':
            escaped += QStringLiteral("\\n");
            break;
        case '\t':
            escaped += QStringLiteral("\\t");
            break;
        case '\r':
            escaped += QStringLiteral("\\r");
            break;
        default:
            escaped += c;
        }
    }
    return escaped;
}

bool isRegularFile(const QString& path) {
    struct stat entry {};
    return ::lstat(QFile::encodeName(path).constData(), &entry) == 0 && S_ISREG(entry.st_mode);
}

// Removes whatever stands at the path without following it; true when nothing is left there.
bool removeEntry(const QString& path) {
    const QByteArray native = QFile::encodeName(path);
    return ::unlink(native.constData()) == 0 || errno == ENOENT;
}

} // namespace

XdgAutostartLoginItem::XdgAutostartLoginItem(QString executablePath) : m_executablePath(std::move(executablePath)) {}

QString XdgAutostartLoginItem::entryPath() const {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/autostart/tidewright.desktop");
}

QString XdgAutostartLoginItem::execValue(const QString& executablePath) {
    return escapedString(quotedArgument(executablePath)).replace(u'%', QStringLiteral("%%"));
}

QByteArray XdgAutostartLoginItem::entryContents() const {
    return QStringLiteral("[Desktop Entry]\nType=Application\nName=Tidewright\nExec=%1\n")
        .arg(execValue(m_executablePath))
        .toUtf8();
}

bool XdgAutostartLoginItem::isEnabled() const {
    const QString path = entryPath();
    if (!isRegularFile(path))
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    return file.readAll() == entryContents();
}

bool XdgAutostartLoginItem::setEnabled(bool enabled) {
    m_lastError.clear();
    const QString path = entryPath();
    if (!enabled)
        return removeEntry(path) || failedWith(qt_error_string(errno));
    if (isEnabled())
        return true;
    // QSaveFile writes through a symbolic link to its target; a link standing here is replaced, never followed.
    struct stat entry {};
    if (::lstat(QFile::encodeName(path).constData(), &entry) == 0 && S_ISLNK(entry.st_mode) && !removeEntry(path))
        return failedWith(qt_error_string(errno));
    errno = 0;
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return failedWith(qt_error_string(errno != 0 ? errno : ENOTDIR));
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return failedWith(file.errorString());
    file.write(entryContents());
    if (!file.commit())
        return failedWith(file.errorString());
    return true;
}

bool XdgAutostartLoginItem::failedWith(const QString& error) {
    m_lastError = error;
    return false;
}
