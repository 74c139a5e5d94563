#pragma once

#include "disk/CleaningRecords.h"

#include <QString>

#include <deque>
#include <mutex>
#include <vector>

// Item reports on their way from a zone's removal to the main thread. The removal pushes each report; only the
// push that finds the queue empty asks for a drain, so the main thread gets one call per batch, not one per item.
// Should the main thread fall behind, the oldest reports give way: the log keeps far fewer lines than the queue.
class CleaningReportQueue {
public:
    struct Report {
        QString path;
        CleaningItemOutcome outcome = CleaningItemOutcome::removed;
        double fraction = 0;
    };
    struct Batch {
        std::vector<Report> reports; // in the order they were made
        qint64 dropped = 0;          // older reports that gave way
    };

    static constexpr size_t kept = 1024;

    // True when the queue was empty, so the caller should ask the main thread for a drain.
    bool push(Report report) {
        const std::lock_guard guard(m_lock);
        const bool wasEmpty = m_reports.empty() && m_dropped == 0;
        m_reports.push_back(std::move(report));
        if (m_reports.size() > kept) {
            m_reports.pop_front();
            ++m_dropped;
        }
        return wasEmpty;
    }

    Batch take() {
        const std::lock_guard guard(m_lock);
        Batch batch{{std::make_move_iterator(m_reports.begin()), std::make_move_iterator(m_reports.end())}, m_dropped};
        m_reports.clear();
        m_dropped = 0;
        return batch;
    }

private:
    std::mutex m_lock;
    std::deque<Report> m_reports;
    qint64 m_dropped = 0;
};
