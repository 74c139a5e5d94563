// The format prank: a red countdown and its reveal. It reads and writes no disk.
#include "app/ContentView.h"

namespace {
const QString criticalLine = QStringLiteral("CRITICAL ERROR: Sector 0 corrupted. Initiating total format...");
const QString revealLine = QStringLiteral("Just kidding! Ton Mac est sain et sauf.");
} // namespace

void ContentView::triggerFormatPanic() {
    if (m_console.isFormatPanicActive)
        return;
    cancelTask(m_formatPanicTask);
    m_console.isFormatPanicActive = true;
    m_console.isFormatPanicRevealSafe = false;
    m_console.formatPanicCountdown = 5;
    m_console.formatPanicFlashOn = true;
    markChanged(StateArea::console);
    appendSystemLog(criticalLine);
    play(RetroSound::alarm);
    m_formatPanicTask = newTaskHandle();
    runFormatPanicCountdown(m_formatPanicTask);
}

QCoro::Task<> ContentView::runFormatPanicCountdown(TaskHandlePtr handle) {
    // A cancelled wait returns at once and the prank runs on to its reset, so the layer never stays up. The
    // waits count time spent with the machine suspended.
    const auto flashStep = m_platform.layout.formatPanicFlashStep;
    for (qint64 value = 5; value >= 1; --value) {
        m_console.formatPanicCountdown = value;
        markChanged(StateArea::console);
        play(RetroSound::error);
        for (int toggle = 0; toggle < 6; ++toggle) {
            m_console.formatPanicFlashOn = !m_console.formatPanicFlashOn;
            markChanged(StateArea::console);
            co_await handle->sleepCountingSuspend(flashStep);
        }
    }
    m_console.isFormatPanicRevealSafe = true;
    m_console.formatPanicFlashOn = false;
    markChanged(StateArea::console);
    play(RetroSound::success);
    appendSystemLog(revealLine);
    co_await handle->sleepCountingSuspend(m_platform.layout.formatPanicRevealPause);
    m_console.isFormatPanicActive = false;
    m_console.isFormatPanicRevealSafe = false;
    m_console.formatPanicCountdown = 5;
    m_console.formatPanicFlashOn = false;
    markChanged(StateArea::console);
    if (m_formatPanicTask == handle)
        m_formatPanicTask = nullptr;
}
