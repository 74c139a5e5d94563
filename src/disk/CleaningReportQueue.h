#pragma once

#include "disk/CleaningRecords.h"

#include <QString>

#include <deque>
#include <mutex>
#include <vector>

// Item reports on their way from a zone's removal to the main thread, which takes them in batches a few times a
// second: every report counts for the deleted-files log, so a latest-value slot would not do. Should the main
// thread fall behind, the oldest reports give way: the log keeps far fewer lines than the queue.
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

    void push(Report report) {
        const std::lock_guard guard(m_lock);
        m_reports.push_back(std::move(report));
        if (m_reports.size() > kept) {
            m_reports.pop_front();
            ++m_dropped;
        }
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
