#pragma once

#include "telemetry/TelemetryProbes.h"

#include <QThread>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <utility>

// Probes that answer fixed readings and log each call, in order, as one letter: M memory ratio, D disk activity,
// R disk baseline dropped, B battery text, T thermal text, H health memory probe (the first probe of a health refresh).
// Calls come from pool threads, so the log and the arguments seen are kept under a lock.
class FakeTelemetryProbes final : public TelemetryProbes {
public:
    MemorySignals memorySignals(const std::optional<SwapSample>& previous, double fallbackPercent,
                                const QDateTime&) const override {
        std::unique_lock lock(m_mutex);
        m_log.append(QLatin1Char('H'));
        m_previousSeen.append(previous);
        m_fallbackSeen.append(fallbackPercent);
        const MemorySignals reading = m_memory;
        if (std::exchange(m_holdNext, false)) {
            m_holding = true;
            m_gate.wait(lock, [this] { return !m_holding; });
        }
        return reading;
    }
    // The next health refresh takes its reading, then waits until released: a test can end refreshes out of order.
    void holdNextHealthProbe() {
        const std::lock_guard lock(m_mutex);
        m_holdNext = true;
    }
    bool isHolding() const {
        const std::lock_guard lock(m_mutex);
        return m_holding;
    }
    void release() {
        {
            const std::lock_guard lock(m_mutex);
            m_holding = false;
        }
        m_gate.notify_all();
    }
    BatterySignals batterySignals() const override { return battery; }
    RosettaSignals rosettaSignals() const override { return rosetta; }
    SsdSignals ssdSignals() const override { return ssd; }

    double memoryUsageRatio() const override {
        if (memoryDelay.count() > 0) {
            entered = true;
            QThread::msleep(memoryDelay.count());
        }
        const std::lock_guard lock(m_mutex);
        m_log.append(QLatin1Char('M'));
        return double(++m_memoryReads) / 1000.0;
    }
    LoadAverage loadAverage() const override { return LoadAverage{load, 0, 0}; }
    DiskActivity diskActivity() override {
        const std::lock_guard lock(m_mutex);
        m_log.append(QLatin1Char('D'));
        return disk;
    }
    void restartDiskActivity() override {
        const std::lock_guard lock(m_mutex);
        m_log.append(QLatin1Char('R'));
    }
    QString batteryStatus() const override {
        const std::lock_guard lock(m_mutex);
        m_log.append(QLatin1Char('B'));
        return batteryText;
    }
    QString thermalStatus() const override {
        const std::lock_guard lock(m_mutex);
        m_log.append(QLatin1Char('T'));
        return thermalText;
    }

    void setMemory(const MemorySignals& memory) {
        const std::lock_guard lock(m_mutex);
        m_memory = memory;
    }
    QString log() const {
        const std::lock_guard lock(m_mutex);
        return m_log;
    }
    qsizetype count(char letter) const { return log().count(QLatin1Char(letter)); }
    QList<std::optional<SwapSample>> previousSeen() const {
        const std::lock_guard lock(m_mutex);
        return m_previousSeen;
    }
    QList<double> fallbackSeen() const {
        const std::lock_guard lock(m_mutex);
        return m_fallbackSeen;
    }

    // Set before the record starts anything.
    BatterySignals battery;
    RosettaSignals rosetta;
    SsdSignals ssd;
    double load = 1.5;
    DiskActivity disk{12, 0.26};
    QString batteryText = QStringLiteral("-InternalBattery-0 85%; discharging");
    QString thermalText = QStringLiteral("Note: none | Note: none");
    std::chrono::milliseconds memoryDelay{0};
    mutable std::atomic<bool> entered{false};

private:
    mutable std::mutex m_mutex;
    mutable QString m_log;
    mutable qint64 m_memoryReads = 0;
    mutable QList<std::optional<SwapSample>> m_previousSeen;
    mutable QList<double> m_fallbackSeen;
    MemorySignals m_memory;
    mutable bool m_holdNext = false;
    mutable bool m_holding = false;
    mutable std::condition_variable m_gate;
};
