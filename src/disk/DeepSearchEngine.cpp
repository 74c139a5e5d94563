#include "disk/DeepSearchEngine.h"

#include "platform/FileSystemCalls.h"
#include "platform/NativePaths.h"
#include "platform/StoragePaths.h"
#include "platform/SystemLayout.h"
#include "platform/TreeWalker.h"
#include "platform/WorkerTeam.h"

#include <QSet>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <mutex>

namespace {

constexpr qint64 smallestItemLimit = 5000;
constexpr double shortestTimeLimit = 30;
constexpr qint64 progressEvery = 250;
constexpr double progressCeiling = 0.98;
// Tags of entered folders: whether the folder's path already holds the text (everything below it then matches).
constexpr quint64 folderWithoutMatch = 1;
constexpr quint64 folderWithMatch = 2;

bool isAscii(std::string_view bytes) {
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

// Shared by the walking threads of one search.
class SearchVisitor final : public WalkVisitor {
public:
    SearchVisitor(const DeepSearchMatcher& matcher, const QString& reason, const DeepSearchEngine::Limits& limits,
                  const DeepSearchEngine::Progress& progress, const DeepSearchEngine::FindingSink& onFinding,
                  const DeepSearchEngine::Clock& clock, std::stop_source& halt)
        : m_matcher(matcher), m_reason(reason), m_maxFindings(limits.maxFindings),
          m_itemLimit(DeepSearchEngine::itemLimit(limits.maxFiles)),
          m_timeLimit(DeepSearchEngine::timeLimit(limits.timeout)), m_progress(progress), m_onFinding(onFinding),
          m_clock(clock), m_halt(halt), m_start(clock()) {}

    void startRoot(std::string_view root) { m_rootMatches = !m_matcher.isEmpty() && m_matcher.matches(root); }
    void visit(int worker, const WalkFolder& folder, std::span<WalkEntry> entries) override;

    void fill(MalwareScanResult& result) {
        const std::lock_guard guard(m_lock);
        result.findings = std::move(m_findings);
        result.totalMatchesCount = m_matches.load();
        result.scannedFilesCount = m_counted.load();
        result.isPartial = m_limitReached.load() || m_timedOut.load();
        result.stoppedByTimeout = m_timedOut.load();
    }

private:
    qint64 reserve(qint64 wanted, qint64& before);
    void match(const WalkFolder& folder, bool folderMatches, WalkEntry& entry);
    void report(qint64 counted, double elapsed, const WalkFolder& folder, std::string_view name);
    void keep(std::string path);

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
    std::atomic<bool> m_limitReached{false};
    std::atomic<bool> m_timedOut{false};
    std::atomic<bool> m_findingsFull{false};
    std::mutex m_lock; // the findings, the seen keys and the callbacks
    QList<MalwareFinding> m_findings;
    QSet<QString> m_seen;
};

// Claims up to `wanted` items of the item limit at once, so the threads meet on the counter once per batch.
qint64 SearchVisitor::reserve(qint64 wanted, qint64& before) {
    qint64 counted = m_counted.load();
    qint64 granted = 0;
    do {
        granted = std::min(wanted, m_itemLimit - counted);
        if (granted <= 0)
            return 0;
    } while (!m_counted.compare_exchange_weak(counted, counted + granted));
    before = counted;
    return granted;
}

void SearchVisitor::visit(int, const WalkFolder& folder, std::span<WalkEntry> entries) {
    if (m_halt.stop_requested())
        return;
    const qint64 wanted = qint64(entries.size());
    qint64 before = 0;
    const qint64 granted = reserve(wanted, before);
    const bool folderMatches = folder.tag == 0 ? m_rootMatches : folder.tag == folderWithMatch;
    qint64 done = 0;
    for (; done < granted; ++done) {
        const double elapsed = m_clock() - m_start;
        // Items claimed within the item limit are all looked at, even when another thread has meanwhile hit the
        // limit and stopped the walk; any other stop (time limit, the caller's stop token) ends the batch here.
        if (m_halt.stop_requested() && !m_limitReached.load())
            break;
        if (!(elapsed <= m_timeLimit)) {
            m_timedOut = true;
            m_halt.request_stop();
            break;
        }
        WalkEntry& entry = entries[size_t(done)];
        if ((before + done + 1) % progressEvery == 0)
            report(before + done + 1, elapsed, folder, entry.name);
        match(folder, folderMatches, entry);
        if (entry.enter && m_halt.stop_requested())
            entry.enter = false;
    }
    // Items claimed but not reached are given back, so the count holds only the items looked at.
    if (done < granted)
        m_counted.fetch_sub(granted - done);
    if (granted < wanted && done == granted) {
        m_limitReached = true;
        m_halt.request_stop();
    }
    for (qint64 i = done; i < wanted; ++i)
        entries[size_t(i)].enter = false;
}

void SearchVisitor::match(const WalkFolder& folder, bool folderMatches, WalkEntry& entry) {
    bool matched = false;
    if (!m_matcher.isEmpty()) {
        matched = folderMatches || m_matcher.matches(entry.name);
        if (!matched && m_matcher.spansFolders())
            matched = m_matcher.matches(NativePaths::childPath(folder.path, entry.name));
    }
    if (entry.enter)
        entry.tag = matched ? folderWithMatch : folderWithoutMatch;
    if (matched) {
        m_matches.fetch_add(1, std::memory_order_relaxed);
        if (!m_findingsFull.load(std::memory_order_relaxed))
            keep(NativePaths::childPath(folder.path, entry.name));
    }
}

void SearchVisitor::keep(std::string path) {
    const std::lock_guard guard(m_lock);
    if (m_findings.size() >= m_maxFindings) {
        m_findingsFull = true;
        return;
    }
    MalwareFinding finding;
    finding.path = textOf(path);
    finding.reason = m_reason;
    finding.severity = MalwareSeverity::high;
    finding.category = MalwareCategory::unknown;
    finding.source = QStringLiteral("DeepSearch");
    const QString key = finding.path + QLatin1Char('|') + finding.reason + QLatin1Char('|') +
                        MalwareSeverities::rawValue(finding.severity);
    if (m_seen.contains(key))
        return;
    m_seen.insert(key);
    m_findings.append(finding);
    if (m_onFinding)
        m_onFinding(finding);
}

void SearchVisitor::report(qint64 counted, double elapsed, const WalkFolder& folder, std::string_view name) {
    if (!m_progress)
        return;
    const double share = std::max(double(counted) / double(m_itemLimit), elapsed / m_timeLimit);
    const double fraction = std::min(share * progressCeiling, progressCeiling);
    const QString path = textOf(NativePaths::childPath(folder.path, name));
    const std::lock_guard guard(m_lock);
    m_progress(fraction, path);
}

} // namespace

DeepSearchMatcher::DeepSearchMatcher(const QString& normalisedQuery)
    : m_query(normalisedQuery), m_spansFolders(normalisedQuery.contains(QLatin1Char('/'))) {
    const QByteArray bytes = normalisedQuery.toUtf8();
    if (isAscii(std::string_view(bytes.constData(), size_t(bytes.size()))))
        m_asciiQuery = bytes.toStdString();
}

bool DeepSearchMatcher::matches(std::string_view bytes) const {
    if (m_query.isEmpty())
        return false;
    if (!m_asciiQuery.empty() && isAscii(bytes)) {
        if (bytes.size() < m_asciiQuery.size())
            return false;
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
    std::stop_source halt;
    const std::stop_callback relayStop(stop, [&halt] { halt.request_stop(); });
    SearchVisitor visitor(matcher, reason, limits, progress, onFinding, m_clock, halt);
    WalkOptions options;
    options.namesOnly = true;
    options.followRootLink = true;
    options.workers = m_workers > 0 ? m_workers : WorkerTeam::defaultSize();
    options.stop = halt.get_token();
    for (const QString& rootText : roots) {
        if (halt.stop_requested())
            break;
        std::string root = StoragePaths::toNative(rootText).toStdString();
        while (root.size() > 1 && root.back() == '/')
            root.pop_back();
        if (root.empty())
            continue;
        visitor.startRoot(root);
        TreeWalker(m_calls).walk(root, visitor, options);
    }
    MalwareScanResult result;
    visitor.fill(result);
    result.isPartial = result.isPartial || stop.stop_requested();
    return result;
}
