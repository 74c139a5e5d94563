#include "platform/HttpExchange.h"

#include <QCoroNetworkReply>
#include <QMetaObject>
#include <QNetworkAccessManager>
#include <QObject>
#include <QTimer>

#include <memory>

namespace {

struct AbortingReplyDeleter {
    void operator()(QNetworkReply* reply) const {
        reply->disconnect();
        reply->abort();
        reply->deleteLater();
    }
};

HttpExchange::Head headOf(const QNetworkReply& reply) {
    HttpExchange::Head head;
    if (const QVariant status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute); status.isValid())
        head.status = status.toInt();
    bool known = false;
    const qint64 length = reply.header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
    if (known && length >= 0)
        head.announcedLength = length;
    return head;
}

// Reads the reply's body as it arrives and stops the exchange at the first bound it passes. The abort is queued:
// the awaiting coroutine may resume inside the reply's finished signal, and nothing here may run after that.
class BodyReader {
public:
    BodyReader(QNetworkReply& reply, const HttpExchange::Limits& limits, HttpExchange::Sink sink,
               HttpExchange::Outcome& outcome)
        : m_reply(reply), m_limits(limits), m_sink(std::move(sink)), m_outcome(outcome) {}

    void take() {
        const QByteArray piece = m_reply.readAll();
        if (piece.isEmpty() || m_outcome.stop != HttpExchange::Stop::none)
            return; // after a stop the rest is dropped until the abort lands
        m_outcome.bytesReceived += piece.size();
        const HttpExchange::Head head = headOf(m_reply);
        const qint64 allowed =
            head.announcedLength ? std::min(*head.announcedLength, m_limits.bodyCap) : m_limits.bodyCap;
        if (m_outcome.bytesReceived > allowed) {
            if (!m_sink)
                m_outcome.body += piece.left(std::max<qint64>(0, m_limits.bodyCap - m_outcome.body.size()));
            stop(HttpExchange::Stop::tooLarge);
        } else if (m_sink) {
            if (!m_sink(piece, head))
                stop(HttpExchange::Stop::refused);
        } else {
            m_outcome.body += piece;
        }
    }

    void stop(HttpExchange::Stop why) {
        if (m_outcome.stop != HttpExchange::Stop::none)
            return;
        m_outcome.stop = why;
        QMetaObject::invokeMethod(&m_reply, &QNetworkReply::abort, Qt::QueuedConnection);
    }

private:
    QNetworkReply& m_reply;
    const HttpExchange::Limits& m_limits;
    HttpExchange::Sink m_sink;
    HttpExchange::Outcome& m_outcome;
};

} // namespace

QCoro::Task<HttpExchange::Outcome> HttpExchange::run(QNetworkAccessManager& manager, QNetworkRequest request,
                                                     QByteArray method, QByteArray payload, Limits limits, Sink sink) {
    request.setTransferTimeout(int(limits.idle.count()));
    std::unique_ptr<QNetworkReply, AbortingReplyDeleter> reply(
        payload.isEmpty() ? manager.sendCustomRequest(request, method)
                          : manager.sendCustomRequest(request, method, payload));
    QNetworkReply* const answer = reply.get();

    Outcome outcome;
    BodyReader reader(*answer, limits, std::move(sink), outcome);
    QObject handlers; // destroyed before the reply, so no handler outlives this frame
    QObject::connect(answer, &QNetworkReply::readyRead, &handlers, [&reader] { reader.take(); });
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &handlers, [&reader] { reader.stop(Stop::timedOut); });
    deadline.start(limits.total);

    auto finished = qCoro(answer).waitForFinished();
    co_await std::move(finished);
    deadline.stop();
    if (answer->isOpen()) // an aborted reply is closed
        reader.take();
    outcome.status = headOf(*answer).status;
    outcome.error = answer->error();
    outcome.errorString = answer->errorString();
    co_return outcome;
}
