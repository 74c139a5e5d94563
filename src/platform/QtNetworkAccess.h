#pragma once

#include "platform/NetworkAccess.h"

#include <QNetworkAccessManager>

// Redirects never step down from https to http, and hosts that asked for strict transport security are only
// reached over https.
class QtNetworkAccess final : public NetworkAccess {
public:
    QtNetworkAccess();

    QNetworkAccessManager& manager() override { return m_manager; }

private:
    QNetworkAccessManager m_manager;
};
