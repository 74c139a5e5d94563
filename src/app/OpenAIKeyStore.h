#pragma once

#include <QCoroTask>
#include <QString>

#include <memory>
#include <optional>

class CredentialStore;
class DefaultsStore;

// The chat model's API key, kept in the credential store under one account and nowhere else. Writes are
// serialised and coalesced: while one is with the store, later values wait and only the last one is written.
// The key's older place in the defaults is moved into the store when this object is made, and removed only once
// the store holds a key, so a store that refuses the write loses nothing.
class OpenAIKeyStore {
public:
    OpenAIKeyStore(std::shared_ptr<CredentialStore> credentials, std::shared_ptr<DefaultsStore> defaults);

    static QString account();

    // The key, or the empty text when there is none or the store cannot be read. A value written but not yet
    // settled by the store reads as written.
    QCoro::Task<QString> read() const;
    // Hands the value to the store (the empty text removes the key). Resolves to whether the store took the last
    // value, or to nothing when an earlier call is already writing and will report it.
    QCoro::Task<std::optional<bool>> write(const QString& key);
    // True while a value or the move waits for the store.
    bool isBusy() const;

private:
    struct Shared;
    static QCoro::Task<std::optional<bool>> drain(std::shared_ptr<Shared> shared);
    static QCoro::Task<> moveLegacyKey(std::shared_ptr<Shared> shared);
    static QCoro::Task<QString> readShared(std::shared_ptr<Shared> shared);

    std::shared_ptr<Shared> m_shared;
};
