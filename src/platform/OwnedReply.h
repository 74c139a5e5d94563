#pragma once

#include <QNetworkReply>

#include <memory>

// A network reply owned by the code that asked for it; the event loop deletes it once it is let go.
struct LaterDeletedReply {
    void operator()(QNetworkReply* reply) const { reply->deleteLater(); }
};
using OwnedReply = std::unique_ptr<QNetworkReply, LaterDeletedReply>;
