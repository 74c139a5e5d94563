#include "console/ConsoleHttp.h"

#include "updates/UpdateHttp.h"

#include <QCoroNetworkReply>
#include <QHostAddress>
#include <QNetworkAccessManager>

#include <QObject>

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
} // namespace

std::optional<QString> ConsoleHttp::addressRefusal(const QUrl& url, bool allowLoopbackHttp) {
    if (!url.isValid() || url.isRelative() || url.host().isEmpty())
        return QStringLiteral("adresse du service invalide.");
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https"))
        return std::nullopt;
    if (allowLoopbackHttp && scheme == QLatin1String("http") && QHostAddress(url.host()).isLoopback())
        return std::nullopt;
    return QStringLiteral("le service doit être joint en https.");
}

QCoro::Task<ConsoleHttp::Answer> ConsoleHttp::send(QNetworkAccessManager& manager, QNetworkRequest request,
                                                   QByteArray method, QByteArray payload, qsizetype bodyLimit) {
    std::unique_ptr<QNetworkReply, AbortingReplyDeleter> reply(manager.sendCustomRequest(request, method, payload));
    QNetworkReply* const answer = reply.get();
    Answer result;
    QObject handlers; // destroyed before the reply, so no handler outlives this frame
    QObject::connect(answer, &QNetworkReply::readyRead, &handlers, [&result, answer, bodyLimit] {
        const QByteArray data = answer->readAll();
        result.body += data.left(std::max<qsizetype>(0, bodyLimit - result.body.size()));
    });
    auto finished = qCoro(answer).waitForFinished();
    co_await std::move(finished);
    if (answer->isOpen()) { // an aborted reply (a time-out) is closed
        const QByteArray rest = answer->readAll();
        result.body += rest.left(std::max<qsizetype>(0, bodyLimit - result.body.size()));
    }
    result.status = UpdateHttp::status(*answer);
    result.error = answer->error();
    if (result.error != QNetworkReply::NoError)
        result.errorText = UpdateHttp::transportErrorText(result.error, answer->errorString());
    co_return result;
}
