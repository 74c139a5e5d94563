#pragma once

#include "disk/MalwareFinding.h"

#include <QtGlobal>

#include <atomic>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The order in which a deep search lists its findings: that of a walk that goes depth first and takes each folder's
// entries in name order (the bytes of the names, as the system stores them). Under one root that is the order of the
// paths compared component by component, which is byte order with "/" before every other byte: "a", "a/z", "a-b".
namespace DeepSearchOrder {
bool pathBefore(std::string_view a, std::string_view b);
}

// The first matches, in that order, that one walking thread met: at most `capacity` of them, whatever order the
// thread meets them in. A match that is not among the first ones met so far is dropped at once, so the memory is
// bounded by the capacity, not by the number of matches.
class FirstMatches {
public:
    struct Match {
        std::string path;
        MalwareFinding finding;
    };

    explicit FirstMatches(qsizetype capacity = 0) : m_capacity(capacity) {}

    // Whether a match at this path would be kept now.
    bool wouldKeep(std::string_view path) const;
    // Whether a match anywhere below this folder could be kept now.
    bool mayKeepBelow(std::string_view folder) const;
    // Keeps a match that wouldKeep() accepted, dropping the last one kept when there is no room.
    void keep(Match match);

    // The last match kept, once there is no more room: no match after it can be among the first.
    std::optional<std::string_view> lastWhenFull() const;
    // Hands the kept matches over, in no particular order, and keeps none.
    std::vector<Match> take();
    // The first `count` of these matches, in order.
    static std::vector<Match> firstOf(std::vector<Match> matches, qsizetype count);

private:
    bool isFull() const { return qsizetype(m_kept.size()) >= m_capacity; }

    qsizetype m_capacity;
    std::vector<Match> m_kept; // a heap whose top is the last kept match
};

// How far the first matches can reach, shared by the threads of one walk: the earliest last match of a thread
// whose matches fill the cap. A thread that has not met that many matches yet can skip what lies past it.
class MatchBound {
public:
    // Moves the bound to this path when it is earlier.
    void lowerTo(std::string_view path);

    // One thread's copy of the bound, refreshed when the bound has moved.
    struct Copy {
        std::string path;
        quint64 version = 0; // 0: no bound yet
        bool before(std::string_view candidate) const;
    };
    void refresh(Copy& copy) const;

private:
    mutable std::mutex m_lock;
    std::string m_path;
    std::atomic<quint64> m_version{0};
};
