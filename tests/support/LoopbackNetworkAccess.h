#pragma once

#include "platform/NetworkAccess.h"

#include <QNetworkAccessManager>

// For tests against a server on 127.0.0.1: no proxy of the machine gets in between. Counts the requests made, so
// a test can tell that nothing left at all.
class LoopbackNetworkAccess final : public NetworkAccess {
public:
    LoopbackNetworkAccess();

    QNetworkAccessManager& manager() override { return m_manager; }
    int requestsMade() const { return m_manager.requests; }

private:
    class CountingManager final : public QNetworkAccessManager {
    public:
        int requests = 0;

    protected:
        QNetworkReply* createRequest(Operation operation, const QNetworkRequest& request,
                                     QIODevice* outgoingData) override {
            ++requests;
            return QNetworkAccessManager::createRequest(operation, request, outgoingData);
        }
    };

    CountingManager m_manager;
};
