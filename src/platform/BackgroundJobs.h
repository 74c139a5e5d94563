#pragma once

#include <QCoroFuture>
#include <QCoroTask>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <coroutine>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

// A started background job's claim on its owner: it may still hand its result over while the owner exists and no
// newer job of the same kind has started since. Main thread only; cheap to copy into posted callbacks.
class JobTicket {
public:
    JobTicket() = default;

    bool isCurrent() const;
    // The owner while the ticket is current, else null.
    template <typename Owner> Owner* owner() const {
        return isCurrent() ? static_cast<Owner*>(m_owner.data()) : nullptr;
    }

private:
    friend class BackgroundJobs;
    using Generations = QHash<QString, quint64>;

    QPointer<QObject> m_owner;
    std::shared_ptr<Generations> m_generations;
    QString m_kind;
    quint64 m_generation = 0;
};

// Suspends until a later turn of the main thread's event loop.
struct NextEventLoopTurn {
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> waiting) const;
    void await_resume() const noexcept {}
};

// Runs blocking work on a pool and brings its result back to the main thread only while the job is current (see
// JobTicket). A dropped result is never applied: the awaiting operation gets nothing and returns without touching
// its owner, which may be gone.
class BackgroundJobs {
public:
    explicit BackgroundJobs(QObject* owner);

    // Starts a new job of that kind: any job of the kind still running loses its claim.
    JobTicket start(const QString& kind);
    // A ticket that stays current for as long as the owner exists (no kind, never superseded).
    JobTicket watch() const;
    // Every running job whose kind starts with the prefix loses its claim.
    void supersede(const QString& kindPrefix);

    template <typename Work, typename Result = std::invoke_result_t<Work>>
    static QCoro::Task<std::optional<Result>> run(JobTicket ticket, QThreadPool& pool, Work work) {
        // Named local: g++ 12 destroys a temporary built inside a co_await expression twice.
        QFuture<Result> future = QtConcurrent::run(&pool, std::move(work));
        // The starter always gets the turn back before any result lands, however fast the work ends: awaiting a
        // future that has already finished would otherwise carry on at once, inside the starter's own call.
        co_await NextEventLoopTurn{};
        Result result = co_await future;
        if (!ticket.isCurrent())
            co_return std::nullopt;
        co_return std::optional<Result>(std::move(result));
    }

    // start() and run() together.
    template <typename Work, typename Result = std::invoke_result_t<Work>>
    QCoro::Task<std::optional<Result>> run(const QString& kind, QThreadPool& pool, Work work) {
        return run(start(kind), pool, std::move(work));
    }

private:
    QPointer<QObject> m_owner;
    std::shared_ptr<JobTicket::Generations> m_generations = std::make_shared<JobTicket::Generations>();
};
