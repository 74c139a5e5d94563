#include "app/SingleInstance.h"

#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
constexpr int requestTimeoutMs = 2000;

// The path with its links resolved as far as it exists, so a zone reached through a link still contains it.
QString resolvedPath(const QString& path) {
    const QString cleaned = QDir::cleanPath(path);
    const QString canonical = QFileInfo(cleaned).canonicalFilePath();
    if (!canonical.isEmpty())
        return canonical;
    const qsizetype slash = cleaned.lastIndexOf(QLatin1Char('/'));
    if (slash <= 0)
        return cleaned;
    return resolvedPath(cleaned.left(slash)) + cleaned.mid(slash);
}

} // namespace

SingleInstance::SingleInstance(QString serverName, QObject* parent)
    : QObject(parent), m_serverName(std::move(serverName)) {}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::defaultServerName(const QString& home, const QStringList& cleanedFolders) {
    const QString state = qEnvironmentVariable("XDG_STATE_HOME");
    return serverNameFor(qEnvironmentVariable("XDG_RUNTIME_DIR"),
                         QDir::isAbsolutePath(state) ? state : home + QStringLiteral("/.local/state"), cleanedFolders);
}

QString SingleInstance::serverNameFor(const QString& runtimeFolder, const QString& stateFolder,
                                      const QStringList& cleanedFolders) {
    const auto outsideCleaning = [&](const QString& folder) {
        const QString path = resolvedPath(folder);
        return std::none_of(cleanedFolders.begin(), cleanedFolders.end(), [&](const QString& cleanedFolder) {
            const QString zone = resolvedPath(cleanedFolder);
            return path == zone || path.startsWith(zone + QLatin1Char('/'));
        });
    };
    QString folder;
    if (QDir::isAbsolutePath(runtimeFolder) && outsideCleaning(runtimeFolder))
        folder = privateFolder(QDir::cleanPath(runtimeFolder));
    if (folder.isEmpty() && QDir::isAbsolutePath(stateFolder) && QDir().mkpath(stateFolder)) {
        const QString own = QDir::cleanPath(stateFolder) + QStringLiteral("/Tidewright");
        if (outsideCleaning(own))
            folder = privateFolder(own);
    }
    return folder.isEmpty() ? QString() : QDir(folder).filePath(QStringLiteral("tidewright.sock"));
}

QString SingleInstance::privateFolder(const QString& path) {
    const QByteArray native = QFile::encodeName(path);
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
        return QString();
    struct stat info {};
    if (::lstat(native.constData(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::getuid() ||
        (info.st_mode & 077) != 0)
        return QString();
    return path;
}

bool SingleInstance::peerIsThisUser(qintptr socketDescriptor) {
    struct ucred credentials {};
    socklen_t length = sizeof credentials;
    return socketDescriptor >= 0 &&
           ::getsockopt(int(socketDescriptor), SOL_SOCKET, SO_PEERCRED, &credentials, &length) == 0 &&
           length == sizeof credentials && credentials.uid == ::getuid();
}

bool SingleInstance::notifyRunningInstance(int timeoutMs) {
    if (m_serverName.isEmpty())
        return false;
    QLocalSocket socket;
    socket.connectToServer(m_serverName);
    if (!socket.waitForConnected(timeoutMs))
        return false;
    if (!peerIsThisUser(socket.socketDescriptor())) {
        socket.abort();
        return false;
    }
    socket.write(showRequest, qint64(sizeof(showRequest) - 1));
    if (!socket.waitForBytesWritten(timeoutMs))
        return false;
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState)
        socket.waitForDisconnected(timeoutMs);
    return true;
}

bool SingleInstance::listen(std::function<void()> onShowRequest) {
    if (m_serverName.isEmpty())
        return false;
    m_onShowRequest = std::move(onShowRequest);
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(m_serverName)) {
        // Nobody answered before we got here, so a socket file left by a crashed run is stale.
        QLocalServer::removeServer(m_serverName);
        if (!m_server->listen(m_serverName))
            return false;
    }
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = m_server->nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            if (!peerIsThisUser(socket->socketDescriptor())) {
                socket->abort();
                socket->deleteLater();
                continue;
            }
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readRequest(socket); });
            // A peer that never finishes its request does not keep the socket open.
            QTimer::singleShot(requestTimeoutMs, socket, [socket] { socket->abort(); });
            if (socket->bytesAvailable() > 0)
                readRequest(socket);
        }
    });
    return true;
}

void SingleInstance::readRequest(QLocalSocket* socket) {
    const qint64 expected = qint64(sizeof(showRequest) - 1);
    if (socket->bytesAvailable() < expected)
        return;
    const QByteArray request = socket->read(expected);
    socket->disconnectFromServer();
    if (request == QByteArray(showRequest) && m_onShowRequest)
        m_onShowRequest();
}
