// The deep search as the user runs it: checks, running state, the walk on a background queue with its progress and
// findings relayed to the main thread, and the end with the findings, the status, the log line and the sound.
#include "app/ContentView.h"

#include "disk/DeepSearchEngine.h"
#include "disk/DeepSearchJobKinds.h"
#include "platform/BackgroundPools.h"

#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace {

// In order: the cap on findings, the cap on items and the seconds allowed. The first is well above
// listedFindingsAfterSearch, so dropping low-severity findings at the end still leaves others to
// fill the list.
constexpr DeepSearchEngine::Limits searchLimits{1200, 900000, 480};
// The bar stays short of full until finishDeepFileSearch sets 1.0: a walk that reports 0.99 shows
// 0.96.
constexpr double progressCeilingWhileSearching = 0.96;
constexpr qsizetype listedFindingsAfterSearch = 320;
constexpr std::chrono::milliseconds relayReadInterval{40};

QString quoted(const QString& text) {
    return QLatin1Char('"') + text + QLatin1Char('"');
}

// A search stopped by the time limit is partial too, so the timeout must be tested first or its
// own text would never show.
QString modeText(const MalwareScanResult& result) {
    if (result.stoppedByTimeout)
        return QStringLiteral("SCAN PARTIEL (timeout)");
    if (result.isPartial)
        return QStringLiteral("SCAN PARTIEL (limite atteinte)");
    return QStringLiteral("SCAN COMPLET");
}

// The id is not compared: two findings with different ids but the same path, reason and severity
// count as one.
bool sameFinding(const MalwareFinding& a, const MalwareFinding& b) {
    return a.path == b.path && a.reason == b.reason && a.severity == b.severity;
}

} // namespace

// Blocks the calling thread for the whole walk and passes no stop token, so only the limits can
// cut it short. Absent roots select the built-in trees, while a given but empty list is passed on
// as it is.
MalwareScanResult ContentView::runDeepSearch(const std::optional<QStringList>& roots,
                                             const std::optional<QString>& query, qint64 maxFindings, qint64 maxFiles,
                                             const std::function<void(double, const QString&)>& progress,
                                             const std::function<void(const MalwareFinding&)>& onFinding,
                                             double timeout) const {
    const QStringList walked = roots ? *roots : DeepSearchEngine::builtInRoots(m_platform.layout);
    return DeepSearchEngine().search(walked, query.value_or(QString()), {maxFindings, maxFiles, timeout}, progress,
                                     onFinding);
}

void ContentView::refreshMalwareDataAction() {
    refreshMalwareData();
}

// The checks and beginDeepFileSearch run before the first suspension, so the running flag is
// already up when the event loop regains control and a second call returns at once.
QCoro::Task<> ContentView::refreshMalwareData() {
    // One search at a time: a second walk would only race the first one's findings and status.
    if (m_deepSearch.isScanningMalware)
        co_return;
    // A copy, not a pointer into the disk list: the closing status can still name the disk if the
    // list changes during the walk.
    const std::optional<StorageDisk> disk = selectedMalwareDisk();
    if (!disk) {
        m_deepSearch.malwareStatus = QStringLiteral("Aucun disque sélectionné");
        markChanged(StateArea::deepSearch);
        co_return;
    }
    // Fixed for the whole run, since the user can edit the field while the walk is under way.
    const QString query = m_deepSearch.deepFileSearchQuery.trimmed();
    if (query.isEmpty()) {
        m_deepSearch.malwareStatus = QStringLiteral("Saisis un texte à rechercher avant de lancer le scan");
        markChanged(StateArea::deepSearch);
        co_return;
    }
    beginDeepFileSearch(query, disk->name);
    const QStringList roots = deepSearchRoots(disk->path);
    const std::stop_token stop = m_stopWalkAtTeardown.tokenForWalk();
    // The walkers leave progress and findings in the relay; the record takes them in batches. The timer is tied to
    // the record, and so is the stop that ends the walk when the record goes away.
    auto relay = std::make_shared<DeepSearchRelay>();
    QTimer reader;
    reader.setInterval(relayReadInterval);
    connect(&reader, &QTimer::timeout, this, [this, relay] { applyDeepSearchRelay(relay->take()); });
    reader.start();
    // Captures values and the shared relay but not the record, so the background thread never
    // touches main-thread state.
    auto work = [roots, query, relay, stop] { return runDeepSearchInBackground(roots, query, relay, stop); };
    auto job = m_jobs.run(DeepSearchJobKinds::search, BackgroundPools::userInitiated(), std::move(work));
    const std::optional<MalwareScanResult> result = co_await std::move(job);
    reader.stop();
    if (!result)
        co_return;
    applyDeepSearchRelay(relay->take()); // what the walk relayed comes before its end
    finishDeepFileSearch(*result, *disk, query);
}

// The search blocks this pool thread until the walk ends. The walk waits for its callbacks, so
// they do no more than hand their values to the relay.
MalwareScanResult ContentView::runDeepSearchInBackground(const QStringList& roots, const QString& query,
                                                         const std::shared_ptr<DeepSearchRelay>& relay,
                                                         std::stop_token stop) {
    const auto progress = [relay](double fraction, const QString& path) { relay->offerProgress(fraction, path); };
    const auto onFinding = [relay](const MalwareFinding& finding) { relay->offerFinding(finding); };
    return DeepSearchEngine().search(roots, query, searchLimits, progress, onFinding, std::move(stop));
}

// Gives nothing when no disk is selected and also when the selected id is no longer in the list.
std::optional<StorageDisk> ContentView::selectedMalwareDisk() const {
    const std::optional<QString>& id = m_deepSearch.selectedMalwareDiskID;
    if (!id)
        return std::nullopt;
    for (const StorageDisk& disk : m_storage.storageDisks) {
        if (disk.id == *id)
            return disk;
    }
    return std::nullopt;
}

void ContentView::selectMalwareDisk(const QString& diskID) {
    m_deepSearch.selectedMalwareDiskID = diskID;
    markChanged(StateArea::deepSearch);
}

// The text is stored as typed; its readers trim it. An unchanged text returns early and marks
// nothing as changed.
void ContentView::setDeepFileSearchQuery(const QString& text) {
    if (m_deepSearch.deepFileSearchQuery == text)
        return;
    m_deepSearch.deepFileSearchQuery = text;
    markChanged(StateArea::deepSearch);
}

void ContentView::beginDeepFileSearch(const QString& query, const QString& scopeName) {
    DeepSearchState& state = m_deepSearch;
    state.isScanningMalware = true;
    // applyDeepSearchProgress only ever raises this value, so without the reset the 1.0 of the
    // previous search would stay.
    state.malwareScanProgress = 0.02;
    state.malwareCurrentPath = QStringLiteral("-");
    state.malwareFindings.clear();
    state.detectionPulseByID.clear();
    state.malwareStatus = QStringLiteral("Recherche de ") + quoted(query) + QStringLiteral(" en cours (") + scopeName +
                          QStringLiteral(")...");
    play(RetroSound::scanStart);
    markChanged(StateArea::deepSearch);
}

QStringList ContentView::deepSearchRoots(const QString& diskPath) {
    const QString path = diskPath.trimmed();
    return {path.isEmpty() ? QStringLiteral("/") : path};
}

// Once finishDeepFileSearch has lowered the flag, a batch is ignored and cannot alter the final
// list. The last batch must therefore be applied before that call.
void ContentView::applyDeepSearchRelay(const DeepSearchRelay::Batch& batch) {
    if (!m_deepSearch.isScanningMalware)
        return;
    if (batch.progress)
        applyDeepSearchProgress(batch.progress->first, batch.progress->second);
    for (const MalwareFinding& finding : batch.findings)
        appendLiveMalwareFinding(finding);
}

void ContentView::applyDeepSearchProgress(double fraction, const QString& path) {
    // NaN has no order, which std::clamp relies on, so it becomes 0 first.
    const double shown = std::isnan(fraction) ? 0.0 : std::clamp(fraction, 0.0, progressCeilingWhileSearching);
    // The bar never moves back: at 0.40, a report of 0.35 leaves 0.40, though its path is still
    // shown.
    m_deepSearch.malwareScanProgress = std::max(m_deepSearch.malwareScanProgress, shown);
    m_deepSearch.malwareCurrentPath = path;
    markChanged(StateArea::deepSearch);
}

// Fills a provisional list in the order the threads meet the matches; finishDeepFileSearch
// replaces it with the ordered result. The linear duplicate test stays affordable because
// liveFindings bounds the list.
void ContentView::appendLiveMalwareFinding(const MalwareFinding& finding) {
    QList<MalwareFinding>& findings = m_deepSearch.malwareFindings;
    if (findings.size() >= DeepSearchRelay::liveFindings)
        return;
    if (std::any_of(findings.begin(), findings.end(),
                    [&finding](const MalwareFinding& listed) { return sameFinding(listed, finding); }))
        return;
    findings.append(finding);
    m_deepSearch.detectionPulseByID.insert(finding.id, m_platform.now());
    markChanged(StateArea::deepSearch);
}

void ContentView::finishDeepFileSearch(const MalwareScanResult& result, const StorageDisk& disk, const QString& query) {
    DeepSearchState& state = m_deepSearch;
    QList<MalwareFinding> kept;
    for (const MalwareFinding& finding : result.findings) {
        // Only kept findings count towards the cap: of 400 findings with 100 low ones, 300 are
        // listed.
        if (kept.size() >= listedFindingsAfterSearch)
            break;
        if (finding.severity != MalwareSeverity::low)
            kept.append(finding);
    }
    state.malwareFindings = kept;
    state.malwareScanProgress = 1.0;
    state.malwareCurrentPath = QStringLiteral("Terminé");
    // The total comes from the walk, not from the list, so it can exceed the number of findings
    // shown.
    state.malwareStatus = disk.name + QStringLiteral(": ") + modeText(result) + QStringLiteral(" • filtre ") +
                          quoted(query) + QStringLiteral(" • ") + QString::number(result.scannedFilesCount) +
                          QStringLiteral(" fichiers parcourus • ") + QString::number(result.totalMatchesCount) +
                          QStringLiteral(" résultat(s)");
    state.isScanningMalware = false;
    appendSystemLog(QStringLiteral("RECHERCHE FICHIERS: ") + quoted(query) + QStringLiteral(" → ") +
                    QString::number(result.totalMatchesCount) + QStringLiteral(" résultat(s)"));
    play(RetroSound::success);
    markChanged(StateArea::deepSearch);
}

// Scores against the query as it stands now, from the strictest test to the loosest, and the first
// that holds wins. With "notes", "/home/Notes" gives 99, "/home/notes.txt" 90 and
// "/home/notes/a.txt" 74. A finding that no longer fits an edited query gets 55.
int ContentView::deepSearchReliability(const MalwareFinding& finding) const {
    const QString query = m_deepSearch.deepFileSearchQuery.trimmed().toLower();
    if (query.isEmpty())
        return 50;
    QString path = finding.path;
    // The last component of the file URL: a trailing slash does not make it empty.
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    const QString name = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1).toLower();
    const QString lowered = finding.path.toLower();
    if (name == query)
        return 99;
    if (name.contains(query))
        return 90;
    // Reached only by a query that holds "/": "home/notes" is not within the name "notes", but it
    // ends the path "/home/notes".
    if (lowered.endsWith(QLatin1Char('/') + query))
        return 82;
    if (lowered.contains(query))
        return 74;
    return 55;
}
