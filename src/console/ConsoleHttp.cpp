/*
 * Turns the shared HTTP rules' verdicts on addresses and failed exchanges into French texts for
 * the console.
 */
#include "console/ConsoleHttp.h"

#include "platform/HttpRules.h"

std::optional<QString> ConsoleHttp::addressRefusal(const QUrl& url, bool allowLoopbackHttp) {
    const std::optional<HttpRules::AddressRefusal> refusal = HttpRules::addressRefusal(url, allowLoopbackHttp);
    if (!refusal)
        return std::nullopt;
    if (*refusal == HttpRules::AddressRefusal::invalid)
        return QStringLiteral("adresse du service invalide.");
    return QStringLiteral("le service doit être joint en https.");
}

QString ConsoleHttp::failureText(const HttpExchange::Outcome& outcome) {
    // Tested before the transport error, so an exchange stopped by its time limit is described as
    // a timeout whatever error the reply carries.
    if (outcome.stop == HttpExchange::Stop::timedOut)
        return HttpRules::transportErrorText(QNetworkReply::TimeoutError, {});
    if (outcome.error == QNetworkReply::NoError)
        return {};
    return HttpRules::transportErrorText(outcome.error, outcome.errorString);
}
