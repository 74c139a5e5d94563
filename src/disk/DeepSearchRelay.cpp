/*
 * Walking threads leave progress and findings here, and a reader takes them in batches; one lock
 * guards what is pending.
 */
#include "disk/DeepSearchRelay.h"

#include <chrono>

DeepSearchRelay::DeepSearchRelay(Clock clock) : m_clock(std::move(clock)) {
    if (!m_clock)
        m_clock = [] {
            return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
        };
}

bool DeepSearchRelay::offerProgress(double fraction, const QString& path) {
    const double now = m_clock();
    const std::lock_guard guard(m_lock);
    // The first report always passes; one that comes too soon is dropped, not queued.
    if (m_lastRelay && now - *m_lastRelay < minimumInterval)
        return false;
    m_lastRelay = now;
    m_pending.progress = std::pair(fraction, path);
    return true;
}

void DeepSearchRelay::offerFinding(const MalwareFinding& finding) {
    if (finding.severity == MalwareSeverity::low)
        return;
    const std::lock_guard guard(m_lock);
    // The live list takes no more than this; the rest comes with the end of the search.
    if (m_offeredFindings >= liveFindings)
        return;
    // Counts over the relay's whole life, so take() makes no new room.
    ++m_offeredFindings;
    m_pending.findings.append(finding);
}

DeepSearchRelay::Batch DeepSearchRelay::take() {
    const std::lock_guard guard(m_lock);
    // Leaves an empty batch behind, so nothing is delivered twice.
    return std::exchange(m_pending, Batch{});
}
