#pragma once

#include "disk/MalwareFinding.h"

#include <QList>
#include <QString>

#include <functional>
#include <mutex>
#include <optional>
#include <utility>

// The way from the walking threads of a deep search to the main thread. Progress reports are thinned at the
// source (at most one every 0.125 s, so at most 8 a second, the first always); findings queue up to the number
// the live list shows. The main thread takes what waits, about 25 times a second.
class DeepSearchRelay {
public:
    using Clock = std::function<double()>; // seconds on a steady clock

    static constexpr double minimumInterval = 0.125;
    static constexpr qsizetype liveFindings = 240;

    explicit DeepSearchRelay(Clock clock = {});

    // Walking side. False when the report was dropped.
    bool offerProgress(double fraction, const QString& path);
    void offerFinding(const MalwareFinding& finding);

    // Main-thread side.
    struct Batch {
        std::optional<std::pair<double, QString>> progress; // the newest report let through
        QList<MalwareFinding> findings;
    };
    Batch take();

private:
    Clock m_clock;
    std::mutex m_lock;
    std::optional<double> m_lastRelay;
    qsizetype m_offeredFindings = 0;
    Batch m_pending;
};
