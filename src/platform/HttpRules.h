#pragma once

#include <QNetworkReply>
#include <QString>
#include <QUrl>

#include <optional>

// What every caller of HttpExchange shares: which addresses may be fetched and how a transport failure reads.
namespace HttpRules {

enum class AddressRefusal {
    invalid,  // not an absolute address with a host
    notHttps, // plain http to anything but a loopback address, or another scheme
};

// Why the address may not be fetched, or nothing when it may: only https, except plain http to a loopback address
// when the caller allows it (tests against a local server).
std::optional<AddressRefusal> addressRefusal(const QUrl& url, bool allowLoopbackHttp);

// A French description of a transport failure (the reply's own English text when none fits).
QString transportErrorText(QNetworkReply::NetworkError error, const QString& replyText);

} // namespace HttpRules
