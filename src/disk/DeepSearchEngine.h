#pragma once

#include "disk/MalwareFinding.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

class FileSystemCalls;
struct SystemLayout;

// What one deep search returns.
struct MalwareScanResult {
    QList<MalwareFinding> findings; // the first matches in the walk's order (DeepSearchOrder), each path once,
                                    // at most the cap
    qint64 totalMatchesCount = 0;   // every match, also those beyond the cap and repeated paths
    qint64 scannedFilesCount = 0;
    qint64 hashedFilesCount = 0; // nothing is hashed
    bool isPartial = false;      // stopped at the item limit, the time limit or by the caller's stop token
    bool stoppedByTimeout = false;
};

// The test of one name or path against the search text: a plain case-insensitive substring test (full Unicode
// lower-casing), never a pattern. Names are bytes; ASCII names take a byte path.
class DeepSearchMatcher {
public:
    explicit DeepSearchMatcher(const QString& normalisedQuery);

    bool isEmpty() const { return m_query.isEmpty(); }
    // A query holding "/" can match across a folder boundary, so paths are tested whole.
    bool spansFolders() const { return m_spansFolders; }
    bool matches(std::string_view bytes) const;

private:
    QString m_query;
    std::string m_asciiQuery; // set when the query is ASCII
    bool m_spansFolders = false;
};

// Walks folder trees and reports every item whose name or path contains a text. Blocking; the walk runs on
// several threads, stays on each root's mount and never follows a link below a root. Whatever the threads do, the
// findings are those of one walk of the roots in turn, each depth first with each folder's entries in name order,
// listed in that order. Both callbacks run on a walking thread, one call at a time, and the walk waits for them.
class DeepSearchEngine {
public:
    using Progress = std::function<void(double fraction, const QString& path)>;
    // Gets matches as the threads meet them, each at most once and at most the cap of them; some of them may be
    // left out of the result by earlier matches met later.
    using FindingSink = std::function<void(const MalwareFinding& finding)>;
    // Seconds on a steady clock; read once per item for the time limit.
    using Clock = std::function<double()>;

    struct Limits {
        qint64 maxFindings = 1200;
        qint64 maxFiles = 900000; // under 5000 counts as 5000
        double timeout = 480;     // seconds; under 30 (or not a number) counts as 30
    };

    DeepSearchEngine();
    // `workers` 0 uses one thread per processor; an empty clock uses the steady clock.
    explicit DeepSearchEngine(FileSystemCalls& calls, int workers = 0, Clock clock = {});

    MalwareScanResult search(const QStringList& roots, const QString& query, const Limits& limits,
                             const Progress& progress = {}, const FindingSink& onFinding = {},
                             std::stop_token stop = {}) const;

    static QString normalisedQuery(const QString& query);
    static qint64 itemLimit(qint64 maxFiles);
    static double timeLimit(double timeout);
    static QString reasonFor(const QString& normalisedQuery);
    // The trees walked when no root is given.
    static QStringList builtInRoots(const SystemLayout& layout);

private:
    FileSystemCalls& m_calls;
    int m_workers = 0;
    Clock m_clock;
};
