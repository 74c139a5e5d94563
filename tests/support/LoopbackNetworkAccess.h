#pragma once

#include "platform/NetworkAccess.h"

#include <QNetworkAccessManager>

// For tests against a server on 127.0.0.1: no proxy of the machine gets in between.
class LoopbackNetworkAccess final : public NetworkAccess {
public:
    LoopbackNetworkAccess();

    QNetworkAccessManager& manager() override { return m_manager; }

private:
    QNetworkAccessManager m_manager;
};
