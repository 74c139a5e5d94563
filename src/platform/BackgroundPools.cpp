#include "platform/BackgroundPools.h"

#include <QThread>
#include <QThreadPool>

namespace BackgroundPools {

QThreadPool& utility() {
    static QThreadPool* pool = [] {
        auto* p = new QThreadPool;
        p->setMaxThreadCount(qMax(2, QThread::idealThreadCount()));
        p->setThreadPriority(QThread::LowPriority);
        return p;
    }();
    return *pool;
}

QThreadPool& userInitiated() {
    static QThreadPool* pool = [] {
        auto* p = new QThreadPool;
        p->setMaxThreadCount(qMax(4, QThread::idealThreadCount()));
        return p;
    }();
    return *pool;
}

} // namespace BackgroundPools
