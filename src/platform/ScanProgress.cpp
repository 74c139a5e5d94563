#include "platform/ScanProgress.h"

#include <chrono>

namespace {
// Twice the reading rate, so a reader always finds a path at most one of its periods old.
constexpr qint64 pathIntervalNanoseconds = 25'000'000;
} // namespace

bool ScanProgress::pathDue() const {
    const qint64 last = m_pathTime.load(std::memory_order_relaxed);
    return last == 0 || nowNanoseconds() - last >= pathIntervalNanoseconds;
}

void ScanProgress::offerPath(std::string path) {
    std::unique_lock guard(m_lock, std::try_to_lock);
    if (!guard.owns_lock())
        return;
    m_path = std::move(path);
    ++m_version;
    m_pathTime.store(nowNanoseconds(), std::memory_order_relaxed);
}

ScanProgress::Snapshot ScanProgress::read() const {
    Snapshot snapshot;
    snapshot.counted = m_counted.load(std::memory_order_relaxed);
    const std::lock_guard guard(m_lock);
    snapshot.path = m_path;
    snapshot.version = m_version;
    return snapshot;
}

qint64 ScanProgress::nowNanoseconds() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
