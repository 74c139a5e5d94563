/*
 * Checks the redirect and strict transport settings of the real network manager, then lets the
 * loopback one follow a redirect between two small servers. Each server runs on this thread's
 * event loop, so it answers only while the test waits in QCoro::waitFor.
 */
#include "platform/QtNetworkAccess.h"
#include "support/LoopbackNetworkAccess.h"

#include <QCoroNetworkReply>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Answers every request on 127.0.0.1 with the response the test gives, and keeps the request heads it saw.
class LoopbackServer {
public:
    explicit LoopbackServer(std::function<QByteArray(const QByteArray& head)> respond) : m_respond(std::move(respond)) {
        // Port 0 lets the system choose a free port, so url() is right only after this call.
        m_server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&m_server, &QTcpServer::newConnection, [this] {
            // One signal can stand for several waiting connections, hence the loop.
            while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    // The buffer is shared by all connections, so a server handles one request at
                    // a time. A head may come in parts, and nothing is answered until its blank
                    // line is there.
                    m_buffer += socket->readAll();
                    const qsizetype end = m_buffer.indexOf("\r\n\r\n");
                    if (end < 0)
                        return;
                    const QByteArray head = m_buffer.left(end);
                    m_buffer.clear();
                    heads.append(head);
                    socket->write(m_respond(head));
                    // Closes only after the pending response has been written.
                    socket->disconnectFromHost();
                });
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }

    QUrl url(const QString& path) const {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(path));
    }

    QList<QByteArray> heads;

private:
    QTcpServer m_server;
    QByteArray m_buffer;
    std::function<QByteArray(const QByteArray&)> m_respond;
};

QByteArray okResponse(const QByteArray&) {
    return "HTTP/1.1 200 OK\r\nContent-Length: 5\r\nConnection: close\r\n\r\nhello";
}

} // namespace

TEST(NetworkAccess, TheRealManagerNeverStepsDownAndHonoursStrictTransport) {
    QtNetworkAccess access;
    // Redirects from https to http are refused.
    EXPECT_EQ(access.manager().redirectPolicy(), QNetworkRequest::NoLessSafeRedirectPolicy);
    EXPECT_TRUE(access.manager().isStrictTransportSecurityEnabled());
}

TEST(NetworkAccess, TheLoopbackManagerReachesALocalServerAndFollowsRedirects) {
    LoopbackServer target(okResponse);
    // The target must exist first, because its port is part of the redirect.
    const QByteArray location = target.url(QStringLiteral("/there")).toEncoded();
    LoopbackServer origin([location](const QByteArray&) {
        return "HTTP/1.1 302 Found\r\nLocation: " + location + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
    });
    LoopbackNetworkAccess access;
    QNetworkRequest request(origin.url(QStringLiteral("/here")));
    // Declared after the manager, so the reply is destroyed before it.
    std::unique_ptr<QNetworkReply> reply(access.manager().get(request));
    QCoro::waitFor(qCoro(reply.get()).waitForFinished());
    EXPECT_EQ(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
    EXPECT_EQ(reply->readAll(), QByteArray("hello"));
    // One request on each server shows that the redirect was followed once and nothing was sent
    // again.
    ASSERT_EQ(origin.heads.size(), 1);
    ASSERT_EQ(target.heads.size(), 1);
    EXPECT_TRUE(target.heads.first().startsWith("GET /there HTTP/1.1"));
}
