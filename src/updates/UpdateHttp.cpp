#include "updates/UpdateHttp.h"

#include "platform/HttpRules.h"

std::optional<QString> UpdateHttp::addressRefusal(const QUrl& url, bool allowLoopbackHttp) {
    const std::optional<HttpRules::AddressRefusal> refusal = HttpRules::addressRefusal(url, allowLoopbackHttp);
    if (!refusal)
        return std::nullopt;
    if (*refusal == HttpRules::AddressRefusal::invalid)
        return QStringLiteral("adresse du serveur de mise à jour invalide.");
    return QStringLiteral("le serveur de mise à jour doit être joint en https.");
}
