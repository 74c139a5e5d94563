/*
 * Reads memory, disk, battery, temperature and process figures from the text files Linux keeps
 * under /proc and /sys. The root folder is a parameter wherever files are read, so another tree
 * can stand in for the real one. Small helpers fetch the text, and separate parsers turn it into
 * numbers without touching files. Disk rates take two steps: the caller samples diskSectors twice
 * and passes both samples with the elapsed time to diskRates. Nothing is kept between calls, so
 * earlier samples must come from the caller.
 */
#include "telemetry/LinuxProbeReaders.h"

#include "telemetry/ReadingFormulas.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cmath>

namespace {

// Kernel reports are small; a file past this is not one.
constexpr qint64 smallFileLimit = 4 * 1024 * 1024;

// The whole text has to be one integer: "4200" with a line break gives 4200, while "42 mV" or an
// empty file gives no value.
std::optional<qint64> readInteger(const QString& path) {
    const std::optional<QString> text = LinuxProbeReaders::readSmallFile(path);
    if (!text)
        return std::nullopt;
    bool ok = false;
    const qint64 value = text->trimmed().toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return value;
}

// A missing file and an empty one both give an empty string, so a comparison with an expected word
// simply fails.
QString readWord(const QString& path) {
    return LinuxProbeReaders::readSmallFile(path).value_or(QString()).trimmed();
}

// Name order with runs of digits compared as numbers, so zone2 comes before zone10.
bool naturalLess(const QString& a, const QString& b) {
    qsizetype i = 0;
    qsizetype j = 0;
    while (i < a.size() && j < b.size()) {
        if (a.at(i).isDigit() && b.at(j).isDigit()) {
            qsizetype endA = i;
            qsizetype endB = j;
            while (endA < a.size() && a.at(endA).isDigit())
                ++endA;
            while (endB < b.size() && b.at(endB).isDigit())
                ++endB;
            // For zone2 and zone10 the letters match one by one, then the runs "2" and "10" are
            // compared: one digit against two, so zone2 comes first.
            const QString digitsA = a.mid(i, endA - i);
            const QString digitsB = b.mid(j, endB - j);
            // Without leading zeros (sysfs writes none) a shorter run is a smaller number.
            if (digitsA != digitsB)
                return digitsA.size() != digitsB.size() ? digitsA.size() < digitsB.size() : digitsA < digitsB;
            i = endA;
            j = endB;
            continue;
        }
        if (a.at(i) != b.at(j))
            return a.at(i) < b.at(j);
        ++i;
        ++j;
    }
    // One name has run out: the one with less left sorts first. Equal names give false, as
    // std::sort requires of its comparison.
    return a.size() - i < b.size() - j;
}

// Entries of a folder in natural order, links included: /sys lists its devices as links.
QStringList entriesOf(const QString& folder) {
    QStringList names = QDir(folder).entryList(QDir::Dirs | QDir::Files | QDir::NoDotAndDotDot | QDir::System);
    // The order matters to callers: systemBattery takes the first match and thermalText the first
    // two readings.
    std::sort(names.begin(), names.end(), naturalLess);
    return names;
}

QString statusWords(const QString& status) {
    if (status == QLatin1String("Full"))
        return QStringLiteral("charged");
    return status.toLower();
}

} // namespace

namespace LinuxProbeReaders {

std::optional<QString> readSmallFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QByteArray content;
    // Files under /proc commonly report a size of 0, so the loop reads until a chunk comes back
    // empty instead of relying on the size. Testing the limit on each round bounds memory use to
    // the limit plus one chunk.
    while (content.size() <= smallFileLimit) {
        const QByteArray chunk = file.read(65536);
        if (chunk.isEmpty())
            break;
        content += chunk;
    }
    // An oversized file is refused whole: cut-off text could end in the middle of a number and
    // parse as a wrong value.
    if (content.size() > smallFileLimit)
        return std::nullopt;
    return QString::fromUtf8(content);
}

// Accepts both "MemTotal: 16384 kB" and "pswpout 120": the first colon becomes a space, the first
// field is the key and the second the value. The unit is dropped, so callers must know it.
QHash<QString, qint64> parseKeyValues(const QString& text) {
    QHash<QString, qint64> values;
    for (const QString& line : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        QString normalized = line;
        const qsizetype colon = normalized.indexOf(QLatin1Char(':'));
        if (colon >= 0)
            normalized[colon] = QLatin1Char(' ');
        const QStringList fields = normalized.simplified().split(QLatin1Char(' '));
        // The first valid value for a key wins. Lines with a negative or unreadable value are not
        // stored, so they do not block a later line with the same key.
        if (fields.size() < 2 || values.contains(fields.at(0)))
            continue;
        bool ok = false;
        const qint64 value = fields.at(1).toLongLong(&ok);
        if (ok && value >= 0)
            values.insert(fields.at(0), value);
    }
    return values;
}

// The counters are in meminfo's own unit, not in pages, so they suit ratios but must not be
// multiplied by a page size.
std::optional<VmCounters> memoryCounters(const QHash<QString, qint64>& meminfo) {
    const qint64 total = meminfo.value(QStringLiteral("MemTotal"), 0);
    if (total <= 0)
        return std::nullopt;
    VmCounters counters;
    counters.active = double(meminfo.value(QStringLiteral("Active")));
    counters.inactive = double(meminfo.value(QStringLiteral("Inactive")));
    counters.free = double(meminfo.value(QStringLiteral("MemFree")));
    counters.compressor = double(meminfo.value(QStringLiteral("Zswap")));
    const double listed = counters.active + counters.inactive + counters.free + counters.compressor;
    // Whatever the other four do not cover counts as wired: with a total of 16000 and 6000 active,
    // 4000 inactive, 3000 free and 500 in Zswap, 2500 remain. The floor of 0 applies when the
    // listed figures exceed the total.
    counters.wired = std::max(double(total) - listed, 0.0);
    return counters;
}

double memoryUsageRatio(const QHash<QString, qint64>& meminfo) {
    const qint64 total = meminfo.value(QStringLiteral("MemTotal"), 0);
    if (total <= 0)
        return 0;
    const auto available = meminfo.constFind(QStringLiteral("MemAvailable"));
    // Without MemAvailable the ratio is derived from the counters. Dereferencing them is valid
    // here because memoryCounters is empty only for a total of 0 or less, excluded above.
    if (available == meminfo.constEnd())
        return ReadingFormulas::memoryUsageRatio(*memoryCounters(meminfo));
    // With a total of 16000 and 12000 available, the ratio is 0.25.
    return std::clamp(double(total - *available) / double(total), 0.0, 1.0);
}

// Takes the ten-second average from the "some" line: "some avg10=1.53 avg60=0.87" gives 1.53.
// Empty text, as passed for an unreadable file, gives no value, and the caller then falls back on
// its own formula.
std::optional<double> memoryStallPercent(const QString& pressureText) {
    for (const QString& line : pressureText.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QStringList fields = line.simplified().split(QLatin1Char(' '));
        if (fields.at(0) != QLatin1String("some"))
            continue;
        for (const QString& field : fields) {
            if (!field.startsWith(QLatin1String("avg10=")))
                continue;
            bool ok = false;
            const double value = field.mid(6).toDouble(&ok);
            if (!ok || !std::isfinite(value))
                return std::nullopt;
            return std::clamp(value, 0.0, 100.0);
        }
    }
    return std::nullopt;
}

double swapInUsePercent(const QHash<QString, qint64>& meminfo) {
    const qint64 total = meminfo.value(QStringLiteral("SwapTotal"), 0);
    // A missing SwapFree defaults to the total, which reads as no swap in use. 8000 in total with
    // 6000 free gives 25.
    const qint64 free = meminfo.value(QStringLiteral("SwapFree"), total);
    if (total <= 0)
        return 0;
    return std::clamp(double(total - free) / double(total) * 100.0, 0.0, 100.0);
}

MemorySignals memorySignals(const QString& root, qint64 pageSize, const std::optional<SwapSample>& previous,
                            double fallbackPercent, const QDateTime& now) {
    const std::optional<QString> meminfoText = readSmallFile(root + QStringLiteral("/meminfo"));
    const QHash<QString, qint64> meminfo = meminfoText ? parseKeyValues(*meminfoText) : QHash<QString, qint64>();
    const std::optional<VmCounters> counters = memoryCounters(meminfo);
    // An unreadable meminfo becomes an empty table and also ends here: the caller's percentage
    // stands in and both swap figures are 0.
    if (!counters)
        return MemorySignals{fallbackPercent, 0, 0};
    const QHash<QString, qint64> vmstat =
        parseKeyValues(readSmallFile(root + QStringLiteral("/vmstat")).value_or(QString()));
    const std::optional<double> stall =
        memoryStallPercent(readSmallFile(root + QStringLiteral("/pressure/memory")).value_or(QString()));
    MemorySignals result;
    // The higher of two signs of pressure counts: the stall figure, or the counter formula where
    // there is none, and half the swap in use. A stall of 12 with 60% of swap used gives 30.
    result.pressurePercent =
        std::max(stall.value_or(ReadingFormulas::memoryPressurePercent(*counters)), swapInUsePercent(meminfo) / 2.0);
    // pswpout is a running count of pages swapped out, hence the page size; the rate below needs
    // the previous sample to compare this total with.
    result.swapWrittenMB = ReadingFormulas::swapWrittenMB(pageSize, double(vmstat.value(QStringLiteral("pswpout"))));
    result.swapWriteMBps = ReadingFormulas::swapWriteMBps(previous, result.swapWrittenMB, now);
    return result;
}

QSet<QString> physicalDisks(const QString& sysRoot) {
    QSet<QString> disks;
    const QString block = sysRoot + QStringLiteral("/block");
    for (const QString& name : entriesOf(block)) {
        // Virtual devices such as loop or device-mapper volumes have no "device" entry. Leaving
        // them out avoids counting a transfer twice, on the volume and on the disk beneath it.
        if (QFileInfo::exists(block + QLatin1Char('/') + name + QStringLiteral("/device")))
            disks.insert(name);
    }
    return disks;
}

DiskSectors diskSectors(const QString& diskstatsText, const QSet<QString>& disks) {
    DiskSectors sectors;
    for (const QString& line : diskstatsText.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QStringList fields = line.simplified().split(QLatin1Char(' '));
        // Field 2 is the device name, 5 the sectors read and 9 the sectors written, so ten fields
        // are needed. Partitions such as sda1 have lines of their own and are dropped because
        // `disks` holds whole disks.
        if (fields.size() < 10 || !disks.contains(fields.at(2)))
            continue;
        bool readOk = false;
        bool writtenOk = false;
        const quint64 read = fields.at(5).toULongLong(&readOk);
        const quint64 written = fields.at(9).toULongLong(&writtenOk);
        // Both numbers must parse, so a damaged line adds to neither sum.
        if (readOk && writtenOk) {
            sectors.read += read;
            sectors.written += written;
        }
    }
    return sectors;
}

DiskActivity diskRates(const DiskSectors& before, const DiskSectors& after, double seconds) {
    // Written as a negation so that NaN is refused along with zero and negative times.
    if (!(seconds > 0))
        return {};
    // The kernel counts 512-byte sectors here whatever the disk's own sector size.
    const auto rate = [seconds](quint64 from, quint64 to) {
        // A total can shrink when a disk is removed; the unsigned difference would then wrap to a
        // huge number, so the rate is 0. 20480 sectors in 2 seconds are 10 MiB, or 5 per second.
        return to < from ? 0.0 : double(to - from) * 512.0 / 1048576.0 / seconds;
    };
    return DiskActivity{rate(before.read, after.read), rate(before.written, after.written)};
}

std::optional<Battery> systemBattery(const QString& sysRoot) {
    const QString supplies = sysRoot + QStringLiteral("/class/power_supply");
    for (const QString& name : entriesOf(supplies)) {
        const QString folder = supplies + QLatin1Char('/') + name;
        // Scope "Device" marks the battery of a peripheral such as a mouse. A supply without a
        // scope file reads as empty and is accepted.
        if (readWord(folder + QStringLiteral("/type")) != QLatin1String("Battery") ||
            readWord(folder + QStringLiteral("/scope")) == QLatin1String("Device"))
            continue;
        Battery battery;
        battery.name = name;
        battery.status = readWord(folder + QStringLiteral("/status"));
        battery.capacityPercent = readInteger(folder + QStringLiteral("/capacity"));
        battery.cycleCount = readInteger(folder + QStringLiteral("/cycle_count"));
        // A battery reports energy (µWh, µW) or charge (µAh, µA); each pair is read in one unit.
        const bool energy = QFileInfo::exists(folder + QStringLiteral("/energy_full"));
        battery.full = readInteger(folder + (energy ? QStringLiteral("/energy_full") : QStringLiteral("/charge_full")));
        battery.design = readInteger(
            folder + (energy ? QStringLiteral("/energy_full_design") : QStringLiteral("/charge_full_design")));
        battery.remaining =
            readInteger(folder + (energy ? QStringLiteral("/energy_now") : QStringLiteral("/charge_now")));
        // The drain in the same unit as the remaining figure, or none: a current against an energy gives no time.
        battery.drain = readInteger(folder + (energy ? QStringLiteral("/power_now") : QStringLiteral("/current_now")));
        // Returns inside the loop: the first system battery in natural order is used and later
        // ones are not read.
        return battery;
    }
    return std::nullopt;
}

BatterySignals batterySignals(const std::optional<Battery>& battery) {
    if (!battery)
        return {};
    return BatterySignals{battery->cycleCount, ReadingFormulas::batteryCapacityPercent(battery->full, battery->design)};
}

// Builds text such as "BAT0 85%; discharging; 2:05 remaining", leaving out the parts whose reading
// is missing.
QString batteryStatusText(const std::optional<Battery>& battery) {
    if (!battery)
        return QStringLiteral("N/A");
    QStringList parts;
    QString head = battery->name;
    if (battery->capacityPercent)
        head += QStringLiteral(" %1%").arg(*battery->capacityPercent);
    parts.append(head);
    if (!battery->status.isEmpty())
        parts.append(statusWords(battery->status));
    // A drain of zero would divide by zero and a negative one would give a negative time, so both
    // omit the estimate.
    if (battery->status == QLatin1String("Discharging") && battery->remaining && battery->drain &&
        *battery->drain > 0) {
        // Remaining over drain is in hours, since both share one unit: 50000000 µWh at 24000000 µW
        // gives 125 minutes, shown as 2:05.
        const qint64 minutes = qint64(std::llround(double(*battery->remaining) / double(*battery->drain) * 60.0));
        parts.append(QStringLiteral("%1:%2 remaining").arg(minutes / 60).arg(minutes % 60, 2, 10, QLatin1Char('0')));
    }
    return parts.join(QStringLiteral("; "));
}

QString thermalText(const QString& sysRoot) {
    const QString thermal = sysRoot + QStringLiteral("/class/thermal");
    QStringList readings;
    for (const QString& zone : entriesOf(thermal)) {
        // The same folder also lists cooling devices, which have no temperature to show.
        if (!zone.startsWith(QLatin1String("thermal_zone")))
            continue;
        const QString folder = thermal + QLatin1Char('/') + zone;
        const std::optional<qint64> milliDegrees = readInteger(folder + QStringLiteral("/temp"));
        // A zone that cannot be read is skipped without using up one of the two places.
        if (!milliDegrees)
            continue;
        QString type = readWord(folder + QStringLiteral("/type"));
        if (type.isEmpty())
            type = zone;
        // The kernel reports thousandths of a degree: 45500 reads 45.5 °C.
        readings.append(QStringLiteral("%1 %2 °C").arg(type).arg(double(*milliDegrees) / 1000.0, 0, 'f', 1));
        if (readings.size() == 2)
            break;
    }
    return readings.isEmpty() ? QStringLiteral("N/A") : readings.join(QStringLiteral(" | "));
}

qint64 processCount(const QString& procRoot) {
    qint64 count = 0;
    for (const QString& name : QDir(procRoot).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool numbered = false;
        // Each process has a folder named after its number; the parsed value is dropped because
        // the flag alone tells these from folders such as "sys". A missing root lists nothing and
        // gives 0.
        name.toLongLong(&numbered);
        if (numbered)
            ++count;
    }
    return count;
}

} // namespace LinuxProbeReaders
