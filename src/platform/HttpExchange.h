#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>

class QNetworkAccessManager;

// One request with the bounds every request of the program has: an idle deadline (no byte for that long), a total
// deadline for the whole exchange, and a body cap checked while the body arrives, so a server that never finishes,
// drips or sends without end costs neither time nor memory past them.
namespace HttpExchange {

struct Limits {
    std::chrono::milliseconds idle{30000};
    std::chrono::milliseconds total{60000};
    qint64 bodyCap = 0; // bytes of body of any status; a body longer than its announced length is stopped too
};

enum class Stop {
    none,
    timedOut, // the total deadline passed
    tooLarge, // the body passed its cap or its announced length
    refused,  // the sink would take no more
};

// What is known of the answer when a piece of its body arrives.
struct Head {
    std::optional<int> status;
    std::optional<qint64> announcedLength; // none without a Content-Length or when its values disagree
};

// Takes each piece of the body as it arrives; false stops the exchange.
using Sink = std::function<bool(const QByteArray& piece, const Head& head)>;

struct Outcome {
    std::optional<int> status;             // the HTTP status of the final response, when there was one
    std::optional<qint64> announcedLength; // as in Head
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    QString errorString; // the reply's own description of `error`
    Stop stop = Stop::none;
    qint64 bytesReceived = 0; // body bytes taken from the connection
    QByteArray body;          // the body up to the cap, when no sink was given
};

// Sends the request (a body only when `payload` is not empty) and waits for its end or for a bound to stop it.
// A body that ends short of its announced length is a RemoteHostClosedError, contradictory Content-Length values
// a ProtocolFailure, whatever the reply itself says. Qt inflates a compressed body unless the request names its own
// Accept-Encoding, and then no length can be checked; a request that accepts only "identity" gets the body as sent,
// and an answer in any other encoding is a ProtocolFailure that stops at its first piece and hands none of it over.
// So is an answer in any transfer coding but chunked, which Qt would hand over still coded.
QCoro::Task<Outcome> run(QNetworkAccessManager& manager, QNetworkRequest request, QByteArray method, QByteArray payload,
                         Limits limits, Sink sink = {});

} // namespace HttpExchange
