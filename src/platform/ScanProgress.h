#pragma once

#include <QtGlobal>

#include <atomic>
#include <mutex>
#include <string>
#include <string_view>

// The newest progress of a walk, in one place: workers add what they counted and now and then leave the path of
// a file just counted; the main thread reads the latest values on a timer (about 20 times a second) instead of
// receiving one queued call per item. Safe to use from any thread.
class ScanProgress {
public:
    void addCounted(qint64 count) { m_counted.fetch_add(count, std::memory_order_relaxed); }

    // True when the path kept is older than the interval: only then is a new path worth building.
    bool pathDue() const;
    // Keeps `path` as the newest one unless another worker is keeping one at this moment.
    void offerPath(std::string path);

    struct Snapshot {
        qint64 counted = 0;
        std::string path;    // bytes of the path of a recently counted file; empty before the first one
        quint64 version = 0; // grows with every path kept
    };
    Snapshot read() const;

private:
    static qint64 nowNanoseconds();

    std::atomic<qint64> m_counted{0};
    std::atomic<qint64> m_pathTime{0};
    mutable std::mutex m_lock;
    std::string m_path;
    quint64 m_version = 0;
};
