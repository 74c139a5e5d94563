#include "platform/KeychainCredentialStore.h"

#include <QCoroSignal>
#include <QTimer>
#include <qt6keychain/keychain.h>

namespace {

const QString serviceName = QStringLiteral("Tidewright");

// One job, owned here: QCoro resumes through a queued call to the job, so the job must not delete itself on
// finishing. A coroutine dropped mid-call hands the job back to QtKeychain, which deletes it once it finishes.
template <typename JobType> class OwnedJob {
public:
    explicit OwnedJob(const QString& account) : m_job(new JobType(serviceName)) {
        m_job->setAutoDelete(false);
        m_job->setInsecureFallback(false);
        m_job->setKey(account);
    }
    OwnedJob(const OwnedJob&) = delete;
    OwnedJob& operator=(const OwnedJob&) = delete;
    ~OwnedJob() {
        if (m_finished)
            m_job->deleteLater();
        else
            m_job->setAutoDelete(true);
    }

    JobType* operator->() const { return m_job; }

    QCoro::Task<QKeychain::Error> run() {
        QKeychain::Job* job = m_job;
        // Started from the event loop, so the job cannot finish before the coroutine listens.
        QTimer::singleShot(0, job, &QKeychain::Job::start);
        co_await qCoro(job, &QKeychain::Job::finished);
        m_finished = true;
        co_return job->error();
    }

private:
    JobType* m_job;
    bool m_finished = false;
};

} // namespace

QCoro::Task<CredentialRead> KeychainCredentialStore::read(const QString& account) {
    OwnedJob<QKeychain::ReadPasswordJob> job(account);
    const QKeychain::Error error = co_await job.run();
    CredentialRead result;
    if (error == QKeychain::NoError) {
        result.status = CredentialRead::Status::found;
        result.secret = job->textData();
    } else if (error == QKeychain::EntryNotFound) {
        result.status = CredentialRead::Status::notFound;
    }
    co_return result;
}

QCoro::Task<bool> KeychainCredentialStore::write(const QString& account, const QString& secret) {
    OwnedJob<QKeychain::WritePasswordJob> job(account);
    job->setTextData(secret);
    co_return co_await job.run() == QKeychain::NoError;
}

QCoro::Task<bool> KeychainCredentialStore::remove(const QString& account) {
    OwnedJob<QKeychain::DeletePasswordJob> job(account);
    const QKeychain::Error error = co_await job.run();
    co_return error == QKeychain::NoError || error == QKeychain::EntryNotFound;
}
