/*
 * Searches folder trees for entries whose name or path holds a text, ignoring case, and lists the
 * first matches in listing order. search() prepares one matcher and one visitor, then walks the
 * roots one after another. Walking threads pass each folder's entries to visit(), which claims
 * them from a shared item limit, matches them and keeps candidates per thread; endRoot() merges
 * those before the next root begins. Counts and limits run across all roots, and the callbacks run
 * on the walking threads, one at a time under a lock.
 */
#include "disk/DeepSearchEngine.h"

#include "disk/DeepSearchOrder.h"
#include "platform/FileSystemCalls.h"
#include "platform/NativePaths.h"
#include "platform/StoragePaths.h"
#include "platform/SystemLayout.h"
#include "platform/TreeWalker.h"
#include "platform/WorkerTeam.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <iterator>
#include <memory>
#include <mutex>
#include <unordered_set>
#include <vector>

namespace {

// Smaller requests are raised to these floors: a limit of 100 items becomes 5000, and a timeout of
// 10 becomes 30, in the clock's unit (seconds for the default clock).
constexpr qint64 smallestItemLimit = 5000;
constexpr double shortestTimeLimit = 30;
constexpr qint64 progressEvery = 250;
constexpr double progressCeiling = 0.98;
// Tags of entered folders: whether the folder's path already holds the text (everything below it then matches).
constexpr quint64 folderWithoutMatch = 1;
constexpr quint64 folderWithMatch = 2;

bool isAscii(std::string_view bytes) {
    // Without the cast, bytes from 0x80 up would be negative where char is signed, and would pass
    // as ASCII.
    return std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

char foldAscii(char c) {
    return c >= 'A' && c <= 'Z' ? char(c + ('a' - 'A')) : c;
}

QString textOf(std::string_view bytes) {
    return StoragePaths::fromNative(QByteArrayView(bytes.data(), qsizetype(bytes.size())));
}

double steadySeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Shared by the walking threads of one search. Each thread keeps the first matches it meets in the listing order;
// after each root they are merged, so the findings are the first of that order whatever the threads did.
class SearchVisitor final : public WalkVisitor {
public:
    // The matcher, reason, callbacks, clock and stop source are held by reference and must outlive
    // the visitor. The time starts here, so the time limit covers all the roots together.
    SearchVisitor(const DeepSearchMatcher& matcher, const QString& reason, const DeepSearchEngine::Limits& limits,
                  const DeepSearchEngine::Progress& progress, const DeepSearchEngine::FindingSink& onFinding,
                  const DeepSearchEngine::Clock& clock, std::stop_source& halt)
        : m_matcher(matcher), m_reason(reason), m_maxFindings(std::max<qint64>(limits.maxFindings, 0)),
          m_itemLimit(DeepSearchEngine::itemLimit(limits.maxFiles)),
          m_timeLimit(DeepSearchEngine::timeLimit(limits.timeout)), m_progress(progress), m_onFinding(onFinding),
          m_clock(clock), m_halt(halt), m_start(clock()) {}

    // Must run before the walk of the root: entries directly inside it take their folder's match
    // from this flag, as the root carries no tag.
    void startRoot(std::string_view root) { m_rootMatches = !m_matcher.isEmpty() && m_matcher.matches(root); }
    void begin(int workers) override;
    void visit(int worker, const WalkFolder& folder, std::span<WalkEntry> entries) override;
    // Takes what the threads kept of the root just walked.
    void endRoot();

    void fill(MalwareScanResult& result) {
        // Moves the findings out, so this is called once, after the last endRoot().
        result.findings = std::move(m_findings);
        result.totalMatchesCount = m_matches.load();
        result.scannedFilesCount = m_counted.load();
        result.isPartial = m_limitReached.load() || m_timedOut.load();
        result.stoppedByTimeout = m_timedOut.load();
    }

private:
    struct Thread {
        FirstMatches first;
        // This thread's copy of m_bound, refreshed once per folder so that matching needs no
        // shared access per entry.
        MatchBound::Copy bound;
        std::string path; // the path of the entry being matched, kept to save an allocation per match
    };

    qint64 reserve(qint64 wanted, qint64& before);
    void match(Thread& thread, const WalkFolder& folder, bool folderMatches, bool mayKeep, WalkEntry& entry);
    void keep(Thread& thread);
    void report(qint64 counted, double elapsed, const WalkFolder& folder, std::string_view name);

    const DeepSearchMatcher& m_matcher;
    const QString& m_reason;
    const qint64 m_maxFindings;
    const qint64 m_itemLimit;
    const double m_timeLimit;
    const DeepSearchEngine::Progress& m_progress;
    const DeepSearchEngine::FindingSink& m_onFinding;
    const DeepSearchEngine::Clock& m_clock;
    std::stop_source& m_halt;
    const double m_start;
    bool m_rootMatches = false;

    std::atomic<qint64> m_counted{0};
    std::atomic<qint64> m_matches{0};
    // Goes on rising past the cap, since each kept match adds one before the comparison.
    std::atomic<qint64> m_liveFindings{0};
    std::atomic<bool> m_limitReached{false};
    std::atomic<bool> m_timedOut{false};
    std::mutex m_lock; // the callbacks
    // Indexed by worker number; each thread uses only its own slot, so no lock is needed.
    std::vector<Thread> m_threads;
    std::unique_ptr<MatchBound> m_bound;
    // Read only while a root is walked.
    QList<MalwareFinding> m_findings;
    std::unordered_set<std::string> m_foundPaths; // of the earlier roots, to keep a path once
};

void SearchVisitor::begin(int workers) {
    m_threads.clear();
    // Each thread may keep as many as there is room left: with a cap of 100 and 40 findings from
    // earlier roots, 60. One thread might meet all of the first ones.
    m_threads.resize(size_t(std::max(workers, 1)), Thread{FirstMatches(m_maxFindings - m_findings.size()), {}, {}});
    // A new bound for each root, because the last path kept under one root says nothing about
    // which matches of the next belong in the list.
    m_bound = std::make_unique<MatchBound>();
}

void SearchVisitor::endRoot() {
    std::vector<FirstMatches::Match> kept;
    for (Thread& thread : m_threads) {
        std::vector<FirstMatches::Match> ofThread = thread.first.take();
        std::move(ofThread.begin(), ofThread.end(), std::back_inserter(kept));
    }
    m_threads.clear();
    // The threads together may hold several times the room left, so the merged list is cut again.
    // The room is worked out once, before the loop adds to m_findings.
    for (FirstMatches::Match& match : FirstMatches::firstOf(std::move(kept), m_maxFindings - m_findings.size())) {
        m_foundPaths.insert(std::move(match.path));
        m_findings.append(std::move(match.finding));
    }
}

// Claims up to `wanted` items of the item limit at once, so the threads meet on the counter once per batch.
qint64 SearchVisitor::reserve(qint64 wanted, qint64& before) {
    qint64 counted = m_counted.load();
    qint64 granted = 0;
    do {
        // With a limit of 5000 and 4990 counted, a folder of 30 entries is granted 10 and `before`
        // becomes 4990. When another thread changes the counter first, the exchange fails and
        // reloads `counted`, so the grant is worked out afresh.
        granted = std::min(wanted, m_itemLimit - counted);
        if (granted <= 0)
            return 0;
    } while (!m_counted.compare_exchange_weak(counted, counted + granted));
    before = counted;
    return granted;
}

void SearchVisitor::visit(int worker, const WalkFolder& folder, std::span<WalkEntry> entries) {
    if (m_halt.stop_requested())
        return;
    Thread& thread = m_threads[size_t(worker)];
    const qint64 wanted = qint64(entries.size());
    qint64 before = 0;
    const qint64 granted = reserve(wanted, before);
    // Entered folders are tagged 1 or 2, so 0 can only be the root itself.
    const bool folderMatches = folder.tag == 0 ? m_rootMatches : folder.tag == folderWithMatch;
    m_bound->refresh(thread.bound);
    // Decided once for the folder: when nothing below it can be among the first matches, its
    // entries are still counted but no path is built to keep them.
    const bool mayKeep = thread.first.mayKeepBelow(folder.path) && thread.bound.before(folder.path);
    qint64 done = 0;
    for (; done < granted; ++done) {
        const double elapsed = m_clock() - m_start;
        // Items claimed within the item limit are all looked at, even when another thread has meanwhile hit the
        // limit and stopped the walk; any other stop (time limit, the caller's stop token) ends the batch here.
        if (m_halt.stop_requested() && !m_limitReached.load())
            break;
        // Written as a negation so that an elapsed time that is not a number also ends the search.
        if (!(elapsed <= m_timeLimit)) {
            m_timedOut = true;
            m_halt.request_stop();
            break;
        }
        WalkEntry& entry = entries[size_t(done)];
        // Uses the position in the shared count, not in this folder: with 240 counted before, the
        // tenth entry reports 250.
        if ((before + done + 1) % progressEvery == 0)
            report(before + done + 1, elapsed, folder, entry.name);
        match(thread, folder, folderMatches, mayKeep, entry);
        // The stop may have come from another thread or from the progress callback while this
        // entry was handled; it is then matched but not entered.
        if (entry.enter && m_halt.stop_requested())
            entry.enter = false;
    }
    // Items claimed but not reached are given back, so the count holds only the items looked at.
    if (done < granted)
        m_counted.fetch_sub(granted - done);
    // The limit counts as reached only when entries are left over. A tree of exactly 5000 items is
    // granted in full and its result is not partial.
    if (granted < wanted && done == granted) {
        m_limitReached = true;
        m_halt.request_stop();
    }
    // Entries not looked at have no tag and no match, so the walker must not go into them.
    for (qint64 i = done; i < wanted; ++i)
        entries[size_t(i)].enter = false;
}

void SearchVisitor::match(Thread& thread, const WalkFolder& folder, bool folderMatches, bool mayKeep,
                          WalkEntry& entry) {
    bool matched = false;
    bool pathMade = false;
    // Builds the full path at most once per entry, and only when a test needs it, in the thread's
    // reused buffer.
    const auto makePath = [&] {
        if (!pathMade)
            NativePaths::assignChildPath(thread.path, folder.path, entry.name);
        pathMade = true;
    };
    if (!m_matcher.isEmpty()) {
        matched = folderMatches || m_matcher.matches(entry.name);
        // A query with a slash, such as "lib/cache", can match across a folder boundary, which the
        // name alone cannot show.
        if (!matched && m_matcher.spansFolders()) {
            makePath();
            matched = m_matcher.matches(thread.path);
        }
    }
    // Tagged before the early return, because an unmatched folder needs its tag too: left at 0, it
    // would be taken for the root.
    if (entry.enter)
        entry.tag = matched ? folderWithMatch : folderWithoutMatch;
    if (!matched)
        return;
    // Counted before the tests for keeping, so the total also covers matches beyond the cap and
    // paths met again under an overlapping root.
    m_matches.fetch_add(1, std::memory_order_relaxed);
    if (!mayKeep)
        return;
    makePath();
    if (thread.first.wouldKeep(thread.path) && thread.bound.before(thread.path) && !m_foundPaths.contains(thread.path))
        keep(thread);
}

// Expects thread.path to hold the matched entry's path, as match() leaves it after building the
// path.
void SearchVisitor::keep(Thread& thread) {
    MalwareFinding finding;
    finding.path = textOf(thread.path);
    finding.reason = m_reason;
    finding.severity = MalwareSeverity::high;
    finding.category = MalwareCategory::unknown;
    finding.source = QStringLiteral("DeepSearch");
    // The live list grows in the order the threads meet matches, up to the cap; the result replaces it.
    if (m_onFinding && m_liveFindings.fetch_add(1, std::memory_order_relaxed) < m_maxFindings) {
        // The callback runs with the lock held, so a slow one delays any other thread that has
        // something to report.
        const std::lock_guard guard(m_lock);
        m_onFinding(finding);
    }
    // The path is copied because its buffer serves the next match; the finding is moved only after
    // the callback has read it.
    thread.first.keep({thread.path, std::move(finding)});
    // A full list means that enough matches come before its last path, so no thread needs a later
    // one. Sharing that path as the bound lets the others skip such matches early.
    if (const std::optional<std::string_view> last = thread.first.lastWhenFull(); last && thread.bound.before(*last))
        m_bound->lowerTo(*last);
}

void SearchVisitor::report(qint64 counted, double elapsed, const WalkFolder& folder, std::string_view name) {
    if (!m_progress)
        return;
    // The limit nearer to its end decides: 1000 of 5000 items is 0.2 and 15 of 30 seconds is 0.5,
    // which gives 0.5 * 0.98 = 0.49.
    const double share = std::max(double(counted) / double(m_itemLimit), elapsed / m_timeLimit);
    const double fraction = std::min(share * progressCeiling, progressCeiling);
    const QString path = textOf(NativePaths::childPath(folder.path, name));
    const std::lock_guard guard(m_lock);
    m_progress(fraction, path);
}

} // namespace

// Expects a query already trimmed and lower-cased; matching folds only the names. A query with
// other than ASCII characters leaves m_asciiQuery empty, which sends each test through the full
// lower-casing.
DeepSearchMatcher::DeepSearchMatcher(const QString& normalisedQuery)
    : m_query(normalisedQuery), m_spansFolders(normalisedQuery.contains(QLatin1Char('/'))) {
    const QByteArray bytes = normalisedQuery.toUtf8();
    if (isAscii(std::string_view(bytes.constData(), size_t(bytes.size()))))
        m_asciiQuery = bytes.toStdString();
}

bool DeepSearchMatcher::matches(std::string_view bytes) const {
    // An empty query matches nothing; without this test, every name would contain it.
    if (m_query.isEmpty())
        return false;
    if (!m_asciiQuery.empty() && isAscii(bytes)) {
        if (bytes.size() < m_asciiQuery.size())
            return false;
        // One buffer per thread, since several threads call this const method at once; reusing it
        // saves an allocation per name.
        thread_local std::string folded;
        folded.resize(bytes.size());
        std::transform(bytes.begin(), bytes.end(), folded.begin(), foldAscii);
        return folded.find(m_asciiQuery) != std::string::npos;
    }
    // Other names go through full lower-casing (a Kelvin sign or a dotted capital I can lower-case to ASCII).
    return textOf(bytes).toLower().contains(m_query);
}

DeepSearchEngine::DeepSearchEngine() : DeepSearchEngine(FileSystemCalls::system()) {}

DeepSearchEngine::DeepSearchEngine(FileSystemCalls& calls, int workers, Clock clock)
    : m_calls(calls), m_workers(workers), m_clock(clock ? std::move(clock) : Clock(steadySeconds)) {}

QString DeepSearchEngine::normalisedQuery(const QString& query) {
    return query.trimmed().toLower();
}

qint64 DeepSearchEngine::itemLimit(qint64 maxFiles) {
    return std::max(maxFiles, smallestItemLimit);
}

double DeepSearchEngine::timeLimit(double timeout) {
    return timeout >= shortestTimeLimit ? timeout : shortestTimeLimit; // not a number fails the test too
}

QString DeepSearchEngine::reasonFor(const QString& normalisedQuery) {
    return QStringLiteral("Correspondance texte: \"") + normalisedQuery + QLatin1Char('"');
}

// The order matters: findings of earlier roots take their room under the cap first.
QStringList DeepSearchEngine::builtInRoots(const SystemLayout& layout) {
    return {layout.systemApplications,
            layout.systemLaunchAgents,
            layout.systemLaunchDaemons,
            layout.userPath(layout.userLaunchAgentsRelative),
            layout.userPath(layout.deepSearchApplicationSupportRelative),
            layout.userPath(layout.deepSearchDownloadsRelative),
            layout.deepSearchTemporaryFolder};
}

MalwareScanResult DeepSearchEngine::search(const QStringList& roots, const QString& query, const Limits& limits,
                                           const Progress& progress, const FindingSink& onFinding,
                                           std::stop_token stop) const {
    const QString normalised = normalisedQuery(query);
    const DeepSearchMatcher matcher(normalised);
    const QString reason = reasonFor(normalised);
    // The visitor stops the walk through this source when a limit is reached, leaving the caller's
    // token to mean only the caller's own stop.
    std::stop_source halt;
    // Passes the caller's stop on, at once if it was already requested. Declared after `halt`, so
    // it is destroyed first and cannot call into a source that is gone.
    const std::stop_callback relayStop(stop, [&halt] { halt.request_stop(); });
    SearchVisitor visitor(matcher, reason, limits, progress, onFinding, m_clock, halt);
    WalkOptions options;
    options.namesOnly = true;
    options.followRootLink = true;
    options.subfoldersInNameOrder = true; // so that a walk cut short covers the start of the tree in that order
    options.workers = m_workers > 0 ? m_workers : WorkerTeam::defaultSize();
    options.stop = halt.get_token();
    for (const QString& rootText : roots) {
        if (halt.stop_requested())
            break;
        std::string root = StoragePaths::toNative(rootText).toStdString();
        // "/a//" becomes "/a", while "/" stays as it is.
        while (root.size() > 1 && root.back() == '/')
            root.pop_back();
        if (root.empty())
            continue;
        visitor.startRoot(root);
        TreeWalker(m_calls).walk(root, visitor, options);
        visitor.endRoot();
    }
    MalwareScanResult result;
    visitor.fill(result);
    // The visitor records only its own limits, so a stop by the caller is added here.
    result.isPartial = result.isPartial || stop.stop_requested();
    return result;
}
