#pragma once

#include <QString>
#include <QUrl>

#include <optional>

// The rules every request of the self-update follows, shared by the version check and the download.
namespace UpdateHttp {

// HttpRules::addressRefusal in the self-update's words.
std::optional<QString> addressRefusal(const QUrl& url, bool allowLoopbackHttp);

inline bool isSuccess(int status) {
    return status >= 200 && status <= 299;
}

} // namespace UpdateHttp
