#include "console/ConsoleHttp.h"

#include "updates/UpdateHttp.h"

#include <QHostAddress>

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

QString ConsoleHttp::failureText(const HttpExchange::Outcome& outcome) {
    if (outcome.stop == HttpExchange::Stop::timedOut)
        return UpdateHttp::transportErrorText(QNetworkReply::TimeoutError, {});
    if (outcome.error == QNetworkReply::NoError)
        return {};
    return UpdateHttp::transportErrorText(outcome.error, outcome.errorString);
}
