#include "startup/LaunchdTree.h"
#include "platform/StoragePaths.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QFile>

#include <plist/plist.h>

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

LaunchdTree::LaunchdTree() {
    const QString root = m_root.path();
    layout.home = root + QStringLiteral("/home");
    layout.systemLaunchAgents = root + QStringLiteral("/Library/LaunchAgents");
    layout.systemLaunchDaemons = root + QStringLiteral("/Library/LaunchDaemons");
    layout.launchctl = root + QStringLiteral("/bin/launchctl");
    userAgents = layout.home + QStringLiteral("/Library/LaunchAgents");
    systemAgents = layout.systemLaunchAgents;
    systemDaemons = layout.systemLaunchDaemons;
    outside = root + QStringLiteral("/outside");
    for (const QString& folder : {userAgents, systemAgents, systemDaemons, outside, root + QStringLiteral("/bin")})
        QDir().mkpath(folder);
    const QByteArray script = "dir=$(dirname \"$0\")\n"
                              "if [ -e \"$2\" ]; then state=present; else state=absent; fi\n"
                              "echo \"$1 $2 $state\" >> \"$dir/launchctl.log\"\n"
                              "cp \"$2\" \"$dir/launchctl.snapshot\" 2>/dev/null\n"
                              "exit 3\n"; // callers must ignore the outcome
    writeShellScript(layout.launchctl, script);
}

LaunchdTree::~LaunchdTree() {
    for (const QByteArray& path : m_namedFiles)
        ::unlink(path.constData());
}

QByteArray LaunchdTree::xmlPlist(const QString& dictBody) {
    return QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n") +
           dictBody.toUtf8() + QByteArrayLiteral("\n</dict>\n</plist>\n");
}

QByteArray LaunchdTree::binaryPlist(const QString& dictBody) {
    const QByteArray xml = xmlPlist(dictBody);
    plist_t root = nullptr;
    plist_from_xml(xml.constData(), uint32_t(xml.size()), &root);
    char* binary = nullptr;
    uint32_t length = 0;
    if (root)
        plist_to_bin(root, &binary, &length);
    plist_free(root);
    QByteArray result(binary, qsizetype(length));
    std::free(binary);
    return result;
}

QString LaunchdTree::write(const QString& folder, const QString& name, const QByteArray& contents) const {
    const QString path = folder + QLatin1Char('/') + name;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(contents) != contents.size())
        qFatal("cannot write fixture %s", qPrintable(path));
    return path;
}

QString LaunchdTree::writeXml(const QString& folder, const QString& name, const QString& dictBody) const {
    return write(folder, name, xmlPlist(dictBody));
}

QString LaunchdTree::writeNamed(const QString& folder, const QByteArray& name, const QByteArray& contents) const {
    const QByteArray path = StoragePaths::toNative(folder) + '/' + name;
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0 || ::write(fd, contents.constData(), size_t(contents.size())) != ssize_t(contents.size()))
        qFatal("cannot write fixture %s", path.toHex().constData());
    ::close(fd);
    m_namedFiles.append(path);
    return StoragePaths::fromNative(path);
}

QStringList LaunchdTree::launchctlRuns() const {
    return QString::fromUtf8(readFile(m_root.path() + QStringLiteral("/bin/launchctl.log")))
        .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QByteArray LaunchdTree::launchctlSnapshot() const {
    return readFile(m_root.path() + QStringLiteral("/bin/launchctl.snapshot"));
}

void LaunchdTree::removeLaunchctl() const {
    QFile::remove(layout.launchctl);
}

QString labelEntry(const char* value) {
    return QStringLiteral("<key>Label</key><string>%1</string>").arg(QString::fromUtf8(value));
}

QByteArray readFile(const QString& path) {
    const int fd = ::open(StoragePaths::toNative(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {};
    QByteArray contents;
    char buffer[4096];
    for (ssize_t count; (count = ::read(fd, buffer, sizeof buffer)) > 0;)
        contents.append(buffer, count);
    ::close(fd);
    return contents;
}

bool fileExists(const QString& path) {
    struct stat info {};
    return ::lstat(StoragePaths::toNative(path).constData(), &info) == 0;
}

FileSizeLimit::FileSizeLimit() {
    std::signal(SIGXFSZ, SIG_IGN);
    getrlimit(RLIMIT_FSIZE, &m_previous);
    rlimit limited = m_previous;
    limited.rlim_cur = 16;
    setrlimit(RLIMIT_FSIZE, &limited);
}

FileSizeLimit::~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &m_previous);
}
