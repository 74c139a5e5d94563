#pragma once

class QNetworkAccessManager;

// The one network access manager of the program.
class NetworkAccess {
public:
    virtual ~NetworkAccess() = default;
    virtual QNetworkAccessManager& manager() = 0;
};
