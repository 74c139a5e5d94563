#pragma once

#include <QCoroTask>
#include <QString>

struct CredentialRead {
    enum class Status { found, notFound, unavailable };
    Status status = Status::unavailable;
    QString secret; // set only when found
};

// The desktop's secret store. Secrets pass through here and nowhere else: never a log, a field or a file.
class CredentialStore {
public:
    virtual ~CredentialStore() = default;
    virtual QCoro::Task<CredentialRead> read(const QString& account) = 0;
    // True when the secret is stored.
    virtual QCoro::Task<bool> write(const QString& account, const QString& secret) = 0;
    // True when no secret is stored for the account afterwards (also when there was none).
    virtual QCoro::Task<bool> remove(const QString& account) = 0;
};
