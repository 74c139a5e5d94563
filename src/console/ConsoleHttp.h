#pragma once

#include "platform/HttpExchange.h"

#include <QString>
#include <QUrl>

#include <optional>

// The console's requests: the chat model and the connectivity probe.
namespace ConsoleHttp {

// Why the address may not be used, or nothing when it may: https only, or plain http to a loopback address when
// `allowLoopbackHttp` (tests against a local server).
std::optional<QString> addressRefusal(const QUrl& url, bool allowLoopbackHttp);

// A French description of why the exchange ended without a whole answer, empty when it
// ended normally.
QString failureText(const HttpExchange::Outcome& outcome);

} // namespace ConsoleHttp
