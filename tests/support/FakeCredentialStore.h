#pragma once

#include "platform/CredentialStore.h"

#include <QHash>

// In memory. When unavailable, reads answer unavailable and writes and removals fail, leaving the entries as they
// are.
class FakeCredentialStore final : public CredentialStore {
public:
    QCoro::Task<CredentialRead> read(const QString& account) override;
    QCoro::Task<bool> write(const QString& account, const QString& secret) override;
    QCoro::Task<bool> remove(const QString& account) override;

    bool unavailable = false;
    // Reads still answer, but writes fail.
    bool refusesWrites = false;
    QHash<QString, QString> secrets;
};
