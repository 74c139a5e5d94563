#include "platform/HttpExchange.h"

#include <QCoroNetworkReply>
#include <QMetaObject>
#include <QNetworkAccessManager>
#include <QObject>
#include <QTimer>

#include <algorithm>
#include <memory>

namespace {

struct AbortingReplyDeleter {
    void operator()(QNetworkReply* reply) const {
        reply->disconnect();
        reply->abort();
        reply->deleteLater();
    }
};

struct AnnouncedLength {
    std::optional<qint64> length;
    bool contradictory = false;
};

// Qt joins repeated Content-Length fields with commas and frames the body by the first one alone; the values must
// all be the same number (a list of equal values is allowed) for the length to be known.
AnnouncedLength announcedLength(const QNetworkReply& reply) {
    if (!reply.hasRawHeader("Content-Length"))
        return {};
    std::optional<qint64> length;
    for (const QByteArray& item : reply.rawHeader("Content-Length").split(',')) {
        const QByteArray digits = item.trimmed();
        bool ok =
            !digits.isEmpty() && std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
        const qint64 value = ok ? digits.toLongLong(&ok) : -1;
        if (!ok || (length && *length != value))
            return {std::nullopt, true};
        length = value;
    }
    return {length, false};
}

HttpExchange::Head headOf(const QNetworkReply& reply) {
    HttpExchange::Head head;
    if (const QVariant status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute); status.isValid())
        head.status = status.toInt();
    head.announcedLength = announcedLength(reply).length;
    return head;
}

bool namesAnyCodingBut(const QByteArray& header, const char* allowed) {
    const QList<QByteArray> codings = header.split(',');
    return std::any_of(codings.begin(), codings.end(), [allowed](const QByteArray& coding) {
        const QByteArray name = coding.trimmed();
        return !name.isEmpty() && name.compare(allowed, Qt::CaseInsensitive) != 0;
    });
}

// Qt undoes no transfer coding but chunked: a body sent in another one (gzip, say) would be handed over still coded.
// Qt also asks for compressed bodies by itself and then inflates them and drops their Content-Length, and it takes
// a cut stream for a whole one: a caller that needs the length checked asks for the identity encoding alone, which
// Qt leaves as it is, and an answer in another encoding is then not the body that was asked for.
bool unaskedEncoding(const QNetworkReply& reply) {
    if (namesAnyCodingBut(reply.rawHeader("Transfer-Encoding"), "chunked"))
        return true;
    return reply.request().rawHeader("Accept-Encoding").trimmed().compare("identity", Qt::CaseInsensitive) == 0 &&
           namesAnyCodingBut(reply.rawHeader("Content-Encoding"), "identity");
}

bool bodyExpected(std::optional<int> status) {
    return status && *status >= 200 && *status != 204 && *status != 304;
}

// Qt 6.4 can end a reply with no error when the connection closes short of the announced length (a close can read
// as the end of the body), and a malformed or overflowing chunk size reads as the last chunk: against a known length
// both are caught here. A body without a length (chunked, or ended by the close) is taken as Qt ends it, and Qt
// takes a close it meets while reading the body for the end, whatever the framing: such a body may be cut without
// an error, and a caller that must have it whole asks for a length.
void checkFraming(const QNetworkReply& reply, HttpExchange::Outcome& outcome) {
    // Before any other error: the abort that refused the body, or a cut in it, would say less.
    if (outcome.stop == HttpExchange::Stop::none && unaskedEncoding(reply)) {
        outcome.error = QNetworkReply::ProtocolFailure;
        outcome.errorString = QStringLiteral("réponse dans un codage non demandé.");
        return;
    }
    const AnnouncedLength announced = announcedLength(reply);
    if (announced.contradictory && outcome.stop != HttpExchange::Stop::timedOut && bodyExpected(outcome.status)) {
        outcome.error = QNetworkReply::ProtocolFailure;
        outcome.errorString = QStringLiteral("longueurs de réponse contradictoires.");
        return;
    }
    if (outcome.error != QNetworkReply::NoError || outcome.stop != HttpExchange::Stop::none ||
        !bodyExpected(outcome.status))
        return;
    if (announced.length && outcome.bytesReceived < *announced.length) {
        outcome.error = QNetworkReply::RemoteHostClosedError;
        outcome.errorString = QStringLiteral("réponse plus courte que sa longueur annoncée.");
    } else if (announced.length && outcome.bytesReceived > *announced.length) {
        outcome.error = QNetworkReply::ProtocolFailure;
        outcome.errorString = QStringLiteral("réponse plus longue que sa longueur annoncée.");
    }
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
        // After a stop, or a body in an encoding that was not asked for, the rest is dropped until the abort lands.
        if (piece.isEmpty() || m_outcome.stop != HttpExchange::Stop::none || m_refusedEncoding)
            return;
        if (unaskedEncoding(m_reply)) { // none of a body that was not asked for is handed over
            m_refusedEncoding = true;
            QMetaObject::invokeMethod(&m_reply, &QNetworkReply::abort, Qt::QueuedConnection);
            return;
        }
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
    bool m_refusedEncoding = false;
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
    const Head head = headOf(*answer);
    outcome.status = head.status;
    outcome.announcedLength = head.announcedLength;
    outcome.error = answer->error();
    outcome.errorString = answer->errorString();
    checkFraming(*answer, outcome);
    co_return outcome;
}
