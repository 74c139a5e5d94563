#pragma once

#include <QHash>
#include <QString>

#include <atomic>
#include <memory>
#include <mutex>

// Edits of one startup item touch its plist one at a time, and an edit that a newer edit of the same item has
// replaced before its turn came writes nothing: whatever order the pool runs them in, the file ends as the newest
// edit leaves it. Turns are handed out on the main thread; they are taken and checked on the pool.
class StartupEditTurns {
public:
    class Turn {
    public:
        // Holds the item's lock while the edit runs.
        std::unique_lock<std::mutex> take() const { return std::unique_lock(m_lane->lock); }
        // Under the lock: no newer edit of the item was asked since this one.
        bool isNewest() const { return m_lane->newest.load() == m_number; }

    private:
        friend class StartupEditTurns;
        struct Lane {
            std::mutex lock;
            std::atomic<quint64> newest{0};
        };
        std::shared_ptr<Lane> m_lane;
        quint64 m_number = 0;
    };

    Turn next(const QString& plistPath) {
        std::shared_ptr<Turn::Lane>& lane = m_lanes[plistPath];
        if (!lane)
            lane = std::make_shared<Turn::Lane>();
        Turn turn;
        turn.m_lane = lane;
        turn.m_number = lane->newest.load() + 1;
        lane->newest.store(turn.m_number);
        return turn;
    }

private:
    QHash<QString, std::shared_ptr<Turn::Lane>> m_lanes;
};
