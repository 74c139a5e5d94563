#pragma once

#include <QNetworkReply>
#include <QString>
#include <QUrl>

#include <optional>

// The rules every request of the self-update follows, shared by the version check and the download.
namespace UpdateHttp {

// Why the address may not be fetched, or nothing when it may: only https, except plain http to a loopback address
// when the caller allows it (tests against a local server).
std::optional<QString> addressRefusal(const QUrl& url, bool allowLoopbackHttp);

// The HTTP status of the reply's final response, when there was one.
std::optional<int> status(const QNetworkReply& reply);
inline bool isSuccess(int status) {
    return status >= 200 && status <= 299;
}

// A French description of a transport failure (the reply's own English text when none fits).
QString transportErrorText(QNetworkReply::NetworkError error, const QString& replyText);

} // namespace UpdateHttp
