#include "platform/BackgroundJobs.h"

#include <QCoreApplication>

void NextEventLoopTurn::await_suspend(std::coroutine_handle<> waiting) const {
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [waiting] { waiting.resume(); }, Qt::QueuedConnection);
}

bool JobTicket::isCurrent() const {
    return m_owner && m_generations && m_generations->value(m_kind) == m_generation;
}

BackgroundJobs::BackgroundJobs(QObject* owner) : m_owner(owner) {}

JobTicket BackgroundJobs::start(const QString& kind) {
    Q_ASSERT(!kind.isEmpty());
    JobTicket ticket;
    ticket.m_owner = m_owner;
    ticket.m_generations = m_generations;
    ticket.m_kind = kind;
    ticket.m_generation = ++(*m_generations)[kind];
    return ticket;
}

JobTicket BackgroundJobs::watch() const {
    JobTicket ticket;
    ticket.m_owner = m_owner;
    ticket.m_generations = m_generations;
    return ticket; // the empty kind is never started, so its generation stays 0
}

void BackgroundJobs::supersede(const QString& kindPrefix) {
    for (auto it = m_generations->begin(); it != m_generations->end(); ++it) {
        if (it.key().startsWith(kindPrefix))
            ++it.value();
    }
}
