/*
 * Answers credential requests from a hash in memory, with flags that make them fail; no coroutine
 * here waits for anything.
 */
#include "support/FakeCredentialStore.h"

QCoro::Task<CredentialRead> FakeCredentialStore::read(const QString& account) {
    CredentialRead result;
    // Tested first, so a stored secret is reported as unavailable and not as found.
    if (unavailable) {
        result.status = CredentialRead::Status::unavailable;
    } else if (const auto it = secrets.constFind(account); it != secrets.constEnd()) {
        result.status = CredentialRead::Status::found;
        result.secret = *it;
    } else {
        result.status = CredentialRead::Status::notFound;
    }
    co_return result;
}

QCoro::Task<bool> FakeCredentialStore::write(const QString& account, const QString& secret) {
    if (unavailable)
        co_return false;
    if (refusesWrites)
        co_return false;
    secrets.insert(account, secret);
    co_return true;
}

QCoro::Task<bool> FakeCredentialStore::remove(const QString& account) {
    if (unavailable)
        co_return false;
    // Removing an account that has no entry also succeeds.
    secrets.remove(account);
    co_return true;
}
