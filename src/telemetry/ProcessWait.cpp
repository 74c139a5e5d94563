#include "telemetry/ProcessWait.h"

#include "app/ContentView.h"

#include <QProcess>

#include <algorithm>

bool waitForExit(QProcess& process, std::chrono::milliseconds timeout) {
    using Clock = std::chrono::steady_clock;
    constexpr std::chrono::milliseconds step{50};
    const auto deadline = Clock::now() + timeout;
    // A thread without an event loop only learns that the child ended inside waitForFinished, so the polling
    // sleep is a bounded waitForFinished: it also returns as soon as the child ends.
    while (process.state() != QProcess::NotRunning) {
        const auto now = Clock::now();
        if (now >= deadline)
            break;
        const auto remaining = std::chrono::ceil<std::chrono::milliseconds>(deadline - now);
        process.waitForFinished(int(std::clamp(remaining, std::chrono::milliseconds{1}, step).count()));
    }
    return process.state() == QProcess::NotRunning;
}

bool ContentView::waitForExit(QProcess& process, qint64 timeoutSeconds) {
    return ::waitForExit(process, std::chrono::seconds(std::max<qint64>(timeoutSeconds, 0)));
}
