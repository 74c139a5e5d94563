#include "telemetry/MacProbeParsers.h"

#include "platform/TextBlanks.h"
#include "telemetry/ReadingFormulas.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace {

QStringList trimmedNonBlankLines(const QString& text) {
    QStringList kept;
    for (const QString& line : MacProbeParsers::lines(text)) {
        const QString trimmed = TextBlanks::trimSpacesAndTabs(line);
        if (!trimmed.isEmpty())
            kept.append(trimmed);
    }
    return kept;
}

QString digitsOf(const QString& text) {
    QString digits;
    for (const QChar c : text) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            digits.append(c);
    }
    return digits;
}

// A report field as a figure: not a number, or negative, counts 0.
double nonNegativeNumber(const QString& field) {
    bool ok = false;
    const double value = field.toDouble(&ok);
    return ok && std::isfinite(value) && value > 0 ? value : 0;
}

} // namespace

namespace MacProbeParsers {

QStringList lines(const QString& text) {
    return text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

std::optional<qint64> vmStatPageSize(const QString& text) {
    for (const QString& line : lines(text)) {
        if (!line.contains(QLatin1String("page size of")))
            continue;
        bool ok = false;
        const qint64 size = digitsOf(line).toLongLong(&ok);
        if (!ok)
            return std::nullopt;
        return size;
    }
    return std::nullopt;
}

double vmStatValue(const QString& key, const QStringList& lines) {
    const QString wanted = key.toLower();
    for (const QString& line : lines) {
        if (!line.toLower().contains(wanted))
            continue;
        const QString digits = digitsOf(line);
        if (digits.isEmpty())
            return 0;
        bool ok = false;
        const double value = digits.toDouble(&ok);
        return ok && std::isfinite(value) ? value : 0;
    }
    return 0;
}

VmCounters vmStatCounters(const QStringList& lines) {
    VmCounters counters;
    counters.active = vmStatValue(QStringLiteral("Pages active"), lines);
    counters.wired = vmStatValue(QStringLiteral("Pages wired down"), lines);
    counters.compressor = vmStatValue(QStringLiteral("Pages occupied by compressor"), lines);
    counters.speculative = vmStatValue(QStringLiteral("Pages speculative"), lines);
    counters.free = vmStatValue(QStringLiteral("Pages free"), lines);
    counters.inactive = vmStatValue(QStringLiteral("Pages inactive"), lines);
    return counters;
}

double vmStatPageouts(const QStringList& lines) {
    return vmStatValue(QStringLiteral("Pageouts"), lines);
}

MemorySignals memorySignals(const QString& vmStatText, const std::optional<SwapSample>& previous,
                            const QDateTime& now) {
    const QStringList reportLines = lines(vmStatText);
    const qint64 pageSize = vmStatPageSize(vmStatText).value_or(fallbackPageSize);
    MemorySignals result;
    result.pressurePercent = ReadingFormulas::memoryPressurePercent(vmStatCounters(reportLines));
    result.swapWrittenMB = ReadingFormulas::swapWrittenMB(pageSize, vmStatPageouts(reportLines));
    result.swapWriteMBps = ReadingFormulas::swapWriteMBps(previous, result.swapWrittenMB, now);
    return result;
}

std::optional<qint64> ioregInteger(const QString& text, const QString& key) {
    const QString pattern = QLatin1Char('"') + key + QLatin1String("\" = ");
    const qsizetype at = text.indexOf(pattern);
    if (at < 0)
        return std::nullopt;
    qsizetype end = at + pattern.size();
    while (end < text.size() && text.at(end).isDigit())
        ++end;
    bool ok = false;
    const qint64 value = text.mid(at + pattern.size(), end - at - pattern.size()).toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return value;
}

BatterySignals batterySignals(const QString& ioregText) {
    BatterySignals result;
    result.cycleCount = ioregInteger(ioregText, QStringLiteral("CycleCount"));
    result.maxCapacityPercent =
        ReadingFormulas::batteryCapacityPercent(ioregInteger(ioregText, QStringLiteral("MaxCapacity")),
                                                ioregInteger(ioregText, QStringLiteral("DesignCapacity")));
    return result;
}

QList<ProcessEntry> processEntries(const QString& psText) {
    QList<ProcessEntry> entries;
    for (const QString& line : lines(psText)) {
        if (TextBlanks::trimSpacesAndTabs(line).isEmpty())
            continue;
        qsizetype start = 0;
        while (start < line.size() && line.at(start).isSpace())
            ++start;
        qsizetype end = start;
        while (end < line.size() && !line.at(end).isSpace())
            ++end;
        // The executable is everything after the one separator, inner blanks included.
        const QString executable = line.mid(end + 1);
        if (end >= line.size() || executable.isEmpty())
            continue;
        entries.append(ProcessEntry{line.mid(start, end - start), executable});
    }
    return entries;
}

bool describesIntelOnlyExecutable(const QString& fileText) {
    const QString lower = fileText.toLower();
    return lower.contains(QLatin1String("x86_64")) && !lower.contains(QLatin1String("arm64"));
}

SsdSignals ssdSignals(const QString& smartctlText) {
    for (const QString& line : lines(smartctlText)) {
        if (!line.toLower().contains(QLatin1String("data units written")))
            continue;
        const qsizetype open = line.indexOf(QLatin1Char('['));
        const qsizetype close = line.indexOf(QLatin1String(" TB]"));
        if (open < 0 || close < 0 || close < open)
            return {};
        QString figure = line.mid(open + 1, close - open - 1);
        figure.replace(QLatin1Char(','), QLatin1Char('.'));
        bool ok = false;
        const double writtenTB = figure.toDouble(&ok);
        if (!ok || figure != figure.trimmed())
            return {};
        double health = std::min(100.0 - writtenTB / 150.0 * 100.0, 100.0);
        if (std::isnan(health) || health < 0)
            health = 0;
        return SsdSignals{writtenTB, health};
    }
    return {};
}

DiskActivity iostatActivity(const QString& iostatText) {
    const QStringList kept = trimmedNonBlankLines(iostatText);
    if (kept.isEmpty())
        return {};
    const QStringList fields = kept.last().split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    if (fields.size() < 3)
        return {};
    return DiskActivity{nonNegativeNumber(fields.at(fields.size() - 2)), nonNegativeNumber(fields.last())};
}

QString pmsetBatteryText(const QString& text) {
    const QStringList reportLines = lines(text);
    if (reportLines.size() < 2)
        return QStringLiteral("N/A");
    return TextBlanks::trimSpacesAndTabs(reportLines.at(1));
}

QString pmsetThermalText(const QString& text) {
    const QStringList kept = trimmedNonBlankLines(text);
    if (kept.isEmpty())
        return QStringLiteral("N/A");
    return kept.mid(0, 2).join(QStringLiteral(" | "));
}

} // namespace MacProbeParsers
