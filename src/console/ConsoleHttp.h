#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QString>
#include <QUrl>

#include <optional>

class QNetworkAccessManager;

// The console's requests: the chat model and the connectivity probe.
namespace ConsoleHttp {

// Why the address may not be used, or nothing when it may: https only, or plain http to a loopback address when
// `allowLoopbackHttp` (tests against a local server).
std::optional<QString> addressRefusal(const QUrl& url, bool allowLoopbackHttp);

struct Answer {
    std::optional<int> status; // the HTTP status of the final response, when there was one
    QByteArray body;           // empty unless asked for; cut at the limit
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    QString errorText; // a French description of a transport failure
};

// Sends the request and waits for its end. The body is kept only up to `bodyLimit` bytes (0: not read at all).
QCoro::Task<Answer> send(QNetworkAccessManager& manager, QNetworkRequest request, QByteArray method, QByteArray payload,
                         qsizetype bodyLimit);

} // namespace ConsoleHttp
