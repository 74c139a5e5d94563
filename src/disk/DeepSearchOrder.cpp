/*
 * Ranks paths as a sorted depth-first walk would meet them and keeps only the earliest matches. A
 * full FirstMatches heap exposes its last kept path, which can lower the MatchBound shared between
 * threads. Each thread tests candidates against its own Copy, without the lock. firstOf then sorts
 * the collected matches and cuts them to the count.
 */
#include "disk/DeepSearchOrder.h"

#include <algorithm>
#include <utility>

namespace {

// Moves other bytes up by one so that "/" alone gets 0: "a/z" precedes "a-b" although "-" is the
// smaller byte.
int rank(char byte) {
    return byte == '/' ? 0 : int(static_cast<unsigned char>(byte)) + 1;
}

bool matchBefore(const FirstMatches::Match& a, const FirstMatches::Match& b) {
    return DeepSearchOrder::pathBefore(a.path, b.path);
}

} // namespace

bool DeepSearchOrder::pathBefore(std::string_view a, std::string_view b) {
    const auto [inA, inB] = std::mismatch(a.begin(), a.end(), b.begin(), b.end());
    if (inA == a.end() || inB == b.end())
        return inA == a.end() && inB != b.end(); // a proper prefix comes first
    return rank(*inA) < rank(*inB);
}

bool FirstMatches::wouldKeep(std::string_view path) const {
    if (m_capacity <= 0)
        return false;
    return !isFull() || DeepSearchOrder::pathBefore(path, m_kept.front().path);
}

// Everything below a folder comes after the folder itself.
bool FirstMatches::mayKeepBelow(std::string_view folder) const {
    return wouldKeep(folder);
}

// Needs a capacity above zero, which wouldKeep() ensures: at 0 an empty heap counts as full and
// would be popped.
void FirstMatches::keep(Match match) {
    if (isFull()) {
        std::pop_heap(m_kept.begin(), m_kept.end(), matchBefore);
        m_kept.pop_back();
    }
    m_kept.push_back(std::move(match));
    std::push_heap(m_kept.begin(), m_kept.end(), matchBefore);
}

std::optional<std::string_view> FirstMatches::lastWhenFull() const {
    if (m_capacity <= 0 || !isFull())
        return std::nullopt;
    return std::string_view(m_kept.front().path);
}

std::vector<FirstMatches::Match> FirstMatches::take() {
    return std::exchange(m_kept, {});
}

std::vector<FirstMatches::Match> FirstMatches::firstOf(std::vector<Match> matches, qsizetype count) {
    const auto kept = ptrdiff_t(std::clamp<qsizetype>(count, 0, qsizetype(matches.size())));
    std::partial_sort(matches.begin(), matches.begin() + kept, matches.end(), matchBefore);
    matches.erase(matches.begin() + kept, matches.end());
    return matches;
}

void MatchBound::lowerTo(std::string_view path) {
    const std::lock_guard guard(m_lock);
    // Version 0 means no bound yet, so the first path is always taken.
    if (m_version.load(std::memory_order_relaxed) != 0 && !DeepSearchOrder::pathBefore(path, m_path))
        return;
    m_path.assign(path);
    m_version.fetch_add(1, std::memory_order_release);
}

void MatchBound::refresh(Copy& copy) const {
    if (m_version.load(std::memory_order_acquire) == copy.version)
        return;
    // Path and version are copied under one lock so that they belong together.
    const std::lock_guard guard(m_lock);
    copy.path = m_path;
    copy.version = m_version.load(std::memory_order_relaxed);
}

bool MatchBound::Copy::before(std::string_view candidate) const {
    return version == 0 || DeepSearchOrder::pathBefore(candidate, path);
}
