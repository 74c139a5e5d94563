#pragma once

#include "platform/CredentialStore.h"

// The Secret Service through QtKeychain, under the service name "Tidewright". Without a reachable store every
// call fails: there is no plaintext fallback.
class KeychainCredentialStore final : public CredentialStore {
public:
    QCoro::Task<CredentialRead> read(const QString& account) override;
    QCoro::Task<bool> write(const QString& account, const QString& secret) override;
    QCoro::Task<bool> remove(const QString& account) override;
};
