#include "app/OpenAIKeyStore.h"

#include "app/Settings.h"
#include "platform/CredentialStore.h"
#include "platform/DefaultsStore.h"

// The coroutines run on a shared block rather than on the object, so a write still in flight when the record
// goes away finishes on its own without touching anything that is gone.
struct OpenAIKeyStore::Shared {
    std::shared_ptr<CredentialStore> credentials;
    std::shared_ptr<DefaultsStore> defaults;
    bool moveNeeded = false;
    bool draining = false;
    std::optional<QString> pending;   // the newest value not yet handed to the store
    std::optional<QString> unsettled; // the newest value handed over or waiting, until the queue is empty

    QString legacyKey() const { return defaults ? Settings::read(*defaults, Settings::legacyOpenAIAPIKey) : QString(); }
    void removeLegacyKey() const {
        if (defaults && defaults->contains(QString::fromLatin1(Settings::legacyOpenAIAPIKey.key)))
            defaults->remove(QString::fromLatin1(Settings::legacyOpenAIAPIKey.key));
    }
};

OpenAIKeyStore::OpenAIKeyStore(std::shared_ptr<CredentialStore> credentials, std::shared_ptr<DefaultsStore> defaults)
    : m_shared(std::make_shared<Shared>()) {
    m_shared->credentials = std::move(credentials);
    m_shared->defaults = std::move(defaults);
    m_shared->moveNeeded = !m_shared->legacyKey().isEmpty();
    if (m_shared->moveNeeded)
        drain(m_shared);
}

QString OpenAIKeyStore::account() {
    return QStringLiteral("openai.apiKey");
}

bool OpenAIKeyStore::isBusy() const {
    return m_shared->draining;
}

QCoro::Task<QString> OpenAIKeyStore::read() const {
    return readShared(m_shared);
}

QCoro::Task<QString> OpenAIKeyStore::readShared(std::shared_ptr<Shared> shared) {
    if (shared->unsettled)
        co_return *shared->unsettled;
    // The store's calls take the account by reference across their suspension: it lives in this frame.
    const QString name = account();
    CredentialRead stored;
    if (const auto credentials = shared->credentials)
        stored = co_await credentials->read(name);
    if (shared->unsettled) // typed while the store answered
        co_return *shared->unsettled;
    if (stored.status == CredentialRead::Status::found && !stored.secret.isEmpty())
        co_return stored.secret;
    // A key the move could not hand to the store yet still counts.
    co_return shared->legacyKey();
}

QCoro::Task<std::optional<bool>> OpenAIKeyStore::write(const QString& key) {
    m_shared->pending = key;
    m_shared->unsettled = key;
    return drain(m_shared);
}

QCoro::Task<std::optional<bool>> OpenAIKeyStore::drain(std::shared_ptr<Shared> shared) {
    if (shared->draining)
        co_return std::nullopt;
    shared->draining = true;
    if (std::exchange(shared->moveNeeded, false) && !shared->pending)
        co_await moveLegacyKey(shared);
    const QString name = account();
    std::optional<bool> stored;
    while (shared->pending) {
        const QString key = *std::exchange(shared->pending, std::nullopt);
        bool done = false;
        if (const auto credentials = shared->credentials) {
            QCoro::Task<bool> request = key.isEmpty() ? credentials->remove(name) : credentials->write(name, key);
            done = co_await std::move(request);
        }
        // Whatever the user typed last replaces the older key, so that one must not come back.
        if (done)
            shared->removeLegacyKey();
        stored = done;
    }
    shared->unsettled.reset();
    shared->draining = false;
    co_return stored;
}

QCoro::Task<> OpenAIKeyStore::moveLegacyKey(std::shared_ptr<Shared> shared) {
    const QString legacy = shared->legacyKey();
    const auto credentials = shared->credentials;
    if (legacy.isEmpty() || !credentials)
        co_return;
    const QString name = account();
    const CredentialRead stored = co_await credentials->read(name);
    if (stored.status == CredentialRead::Status::unavailable)
        co_return;
    if (stored.status == CredentialRead::Status::found && !stored.secret.isEmpty()) {
        shared->removeLegacyKey();
        co_return;
    }
    if (co_await credentials->write(name, legacy))
        shared->removeLegacyKey();
}
