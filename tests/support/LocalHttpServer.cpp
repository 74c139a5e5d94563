/*
 * Serves prepared answers over loopback, driven by the event loop of the thread it lives in. Each
 * accepted socket gets a buffer that collects bytes until the request head is complete; the head
 * is then recorded and its path looked up among the routes. The chosen exchange goes out chunk by
 * chunk, with a timer between the steps, so a client in the same thread can run meanwhile. Routes
 * must be set before the request that needs them arrives.
 */
#include "support/LocalHttpServer.h"

#include <QFile>
#include <QPointer>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

namespace {

// An unreadable file gives empty bytes, which make the certificate null and tlsAvailable false.
QByteArray fixture(const char* name) {
    QFile file(QStringLiteral(TIDEWRIGHT_FIXTURES "/tls/") + QLatin1String(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray reason(int status) {
    switch (status) {
    case 200:
        return "OK";
    case 302:
        return "Found";
    case 404:
        return "Not Found";
    case 500:
        return "Internal Server Error";
    default:
        return "Status";
    }
}

} // namespace

// Each line in extraHeaders must end with its own CR LF, because "Connection: close" follows
// directly.
ServerExchange ServerExchange::respond(int status, const QByteArray& body, const QByteArray& extraHeaders) {
    return ServerExchange{{"HTTP/1.1 " + QByteArray::number(status) + ' ' + reason(status) +
                           "\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n" + extraHeaders +
                           "Connection: close\r\n\r\n" + body},
                          0,
                          true};
}

ServerExchange ServerExchange::inChunks(const QByteArray& body, int count, int pauseMs, bool announceLength) {
    ServerExchange exchange;
    exchange.pauseMs = pauseMs;
    exchange.chunks.append(
        "HTTP/1.1 200 OK\r\n" +
        (announceLength ? "Content-Length: " + QByteArray::number(body.size()) + "\r\n" : QByteArray()) +
        "Connection: close\r\n\r\n");
    // The step is rounded up so that no rest is left over: 10 bytes in 4 chunks gives 3, 3, 3 and
    // 1. Rounding can also give fewer chunks than asked, as 10 bytes in 6 make five of 2. The
    // count must be at least 1; an empty body sends the head alone.
    const qsizetype step = (body.size() + count - 1) / count;
    for (qsizetype at = 0; at < body.size(); at += step)
        exchange.chunks.append(body.mid(at, step));
    return exchange;
}

ServerExchange ServerExchange::endless(int status, const QByteArray& headers, const QByteArray& piece, int pauseMs) {
    ServerExchange exchange;
    exchange.pauseMs = pauseMs;
    exchange.repeatLast = true;
    exchange.chunks = {"HTTP/1.1 " + QByteArray::number(status) + ' ' + reason(status) + "\r\n" + headers +
                           "Connection: close\r\n\r\n",
                       piece};
    return exchange;
}

LocalHttpServer::LocalHttpServer(Transport transport) : m_transport(transport) {
    if (transport == Transport::tls) {
        auto server = std::make_unique<QSslServer>();
        QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
        configuration.setLocalCertificate(certificate());
        configuration.setPrivateKey(QSslKey(fixture("loopback-key.pem"), QSsl::Ec));
        configuration.setPeerVerifyMode(QSslSocket::VerifyNone); // the server asks no certificate of clients
        server->setSslConfiguration(configuration);
        m_server = std::move(server);
    } else {
        m_server = std::make_unique<QTcpServer>();
    }
    // This signal comes once a connection is queued, which for QSslServer is after the handshake,
    // so accept handles both transports alike.
    connect(m_server.get(), &QTcpServer::pendingConnectionAvailable, this, &LocalHttpServer::accept);
    // Port 0 lets the system choose a free port, which url reads back; servers running side by
    // side do not collide.
    m_server->listen(QHostAddress::LocalHost, 0);
}

LocalHttpServer::~LocalHttpServer() {
    // Aborting a socket can run the disconnected handler, which removes its entry from m_buffers;
    // keys() returns a separate list, so the loop is not disturbed.
    for (QTcpSocket* socket : m_buffers.keys())
        socket->abort();
}

QUrl LocalHttpServer::url(const QString& path) const {
    const QString scheme = m_transport == Transport::tls ? QStringLiteral("https") : QStringLiteral("http");
    return QUrl(QStringLiteral("%1://127.0.0.1:%2%3").arg(scheme).arg(m_server->serverPort()).arg(path));
}

QSslCertificate LocalHttpServer::certificate() {
    return QSslCertificate(fixture("loopback-cert.pem"));
}

bool LocalHttpServer::tlsAvailable() {
    return QSslSocket::supportsSsl() && !certificate().isNull();
}

void LocalHttpServer::accept() {
    while (QTcpSocket* socket = m_server->nextPendingConnection()) {
        socket->setParent(this);
        m_buffers.insert(socket, {});
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
            // A head may arrive in several pieces, so nothing is served until the blank line that
            // ends it is in the buffer.
            QByteArray& buffer = m_buffers[socket];
            buffer += socket->readAll();
            const qsizetype end = buffer.indexOf("\r\n\r\n");
            if (end < 0)
                return;
            const QByteArray head = buffer.left(end);
            // Bytes received after the blank line, such as the start of a body, are dropped here.
            buffer.clear();
            heads.append(head);
            serve(socket, head);
        });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            m_buffers.remove(socket);
            // The socket is still emitting its signal, so it is deleted later from the event loop;
            // a waiting writeChunk then finds its QPointer null.
            socket->deleteLater();
        });
    }
}

void LocalHttpServer::serve(QTcpSocket* socket, const QByteArray& head) {
    const QList<QByteArray> requestLine = head.left(head.indexOf("\r\n")).split(' ');
    // The whole request target is the key, query included: "GET /a?b=1 HTTP/1.1" looks up
    // "/a?b=1".
    const QString path = requestLine.size() > 1 ? QString::fromLatin1(requestLine[1]) : QString();
    const ServerExchange exchange =
        m_routes.value(path, ServerExchange::respond(404, "<html><body>introuvable</body></html>"));
    writeChunk(socket, exchange, 0);
}

void LocalHttpServer::writeChunk(QPointer<QTcpSocket> socket, const ServerExchange& exchange, qsizetype index) {
    if (!socket)
        return; // the client went away meanwhile
    // With no chunks, as in a stall, this holds on the first call and nothing is written.
    if (index == exchange.chunks.size()) {
        if (exchange.hangUp)
            socket->disconnectFromHost();
        return;
    }
    socket->write(exchange.chunks[index]);
    socket->flush();
    // With two chunks and repeatLast the indexes run 0, 1, 1, 1, so the end is never reached and
    // only the loss of the socket stops the writing.
    const qsizetype next = exchange.repeatLast && index + 1 == exchange.chunks.size() ? index : index + 1;
    // The exchange is captured by copy, since the caller's is gone when the timer fires. The pause
    // also follows the last chunk, so the connection closes that much later.
    QTimer::singleShot(exchange.pauseMs, this, [this, socket, exchange, next] { writeChunk(socket, exchange, next); });
}
