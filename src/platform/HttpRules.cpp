#include "platform/HttpRules.h"

#include <QHostAddress>

std::optional<HttpRules::AddressRefusal> HttpRules::addressRefusal(const QUrl& url, bool allowLoopbackHttp) {
    if (!url.isValid() || url.isRelative() || url.host().isEmpty())
        return AddressRefusal::invalid;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https"))
        return std::nullopt;
    if (allowLoopbackHttp && scheme == QLatin1String("http") && QHostAddress(url.host()).isLoopback())
        return std::nullopt;
    return AddressRefusal::notHttps;
}

QString HttpRules::transportErrorText(QNetworkReply::NetworkError error, const QString& replyText) {
    switch (error) {
    case QNetworkReply::ConnectionRefusedError:
        return QStringLiteral("connexion refusée par le serveur.");
    case QNetworkReply::RemoteHostClosedError:
        return QStringLiteral("le serveur a coupé la connexion.");
    case QNetworkReply::HostNotFoundError:
        return QStringLiteral("serveur introuvable.");
    case QNetworkReply::TimeoutError:
    case QNetworkReply::OperationCanceledError: // what an idle transfer timeout reports
        return QStringLiteral("le serveur ne répond plus (délai dépassé).");
    case QNetworkReply::SslHandshakeFailedError:
        return QStringLiteral("la connexion sécurisée a échoué (certificat refusé).");
    case QNetworkReply::InsecureRedirectError:
        return QStringLiteral("redirection vers une adresse non sécurisée refusée.");
    case QNetworkReply::TooManyRedirectsError:
        return QStringLiteral("trop de redirections.");
    case QNetworkReply::ProtocolFailure:
        return QStringLiteral("réponse du serveur mal formée.");
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::UnknownNetworkError:
        return QStringLiteral("réseau indisponible.");
    default:
        return replyText;
    }
}
