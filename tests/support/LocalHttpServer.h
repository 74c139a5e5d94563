#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSslConfiguration>
#include <QUrl>

#include <memory>
#include <optional>

class QTcpServer;
class QTcpSocket;

// What the server does with one request: writes the chunks in order, `pauseMs` apart, then closes the connection
// or, with `hangUp` false, keeps it open and says nothing more. With `repeatLast` the last chunk is written again
// and again until the client goes away.
struct ServerExchange {
    QList<QByteArray> chunks;
    int pauseMs = 0;
    bool hangUp = true;
    bool repeatLast = false;

    // A whole response with a Content-Length, in one chunk.
    static ServerExchange respond(int status, const QByteArray& body, const QByteArray& extraHeaders = {});
    // A 200 whose body comes in `count` chunks; with `announceLength` false the length is known only at the end.
    static ServerExchange inChunks(const QByteArray& body, int count, int pauseMs, bool announceLength = true);
    // A head with the status and extra header lines, then `piece` without end, `pauseMs` apart.
    static ServerExchange endless(int status, const QByteArray& headers, const QByteArray& piece, int pauseMs);
    // Exactly these bytes, head and body as they are, then the connection closes: for answers whose framing is wrong.
    static ServerExchange raw(const QByteArray& bytes) { return ServerExchange{{bytes}, 0, true}; }
    // Accepts the request and never answers.
    static ServerExchange stall() { return ServerExchange{{}, 0, false}; }
};

// An HTTP/1.1 server on 127.0.0.1 (plain, or TLS with the loopback certificate of the fixtures) that answers each
// path with its exchange, and 404 elsewhere. Keeps the request heads it saw.
class LocalHttpServer final : public QObject {
    Q_OBJECT
public:
    enum class Transport { plain, tls };
    explicit LocalHttpServer(Transport transport = Transport::plain);
    ~LocalHttpServer() override;

    void route(const QString& path, ServerExchange exchange) { m_routes.insert(path, std::move(exchange)); }
    QUrl url(const QString& path) const;
    QList<QByteArray> heads;

    // The loopback certificate, for a client that is to trust the TLS server.
    static QSslCertificate certificate();
    static bool tlsAvailable();

private:
    void accept();
    void serve(QTcpSocket* socket, const QByteArray& head);
    void writeChunk(QPointer<QTcpSocket> socket, const ServerExchange& exchange, qsizetype index);

    Transport m_transport;
    std::unique_ptr<QTcpServer> m_server;
    QHash<QString, ServerExchange> m_routes;
    QHash<QTcpSocket*, QByteArray> m_buffers;
};
