// The history of startup-scan durations (one sample per local day, today and the 30 days before it) and its
// seven-day average. Day keys are local midnights of the injected clock's time zone, written in UTC.
#include "app/ContentView.h"

#include <QRegularExpression>
#include <QTimeZone>

#include <nlohmann/json.hpp>

#include <cmath>

namespace {

constexpr int keptDaysBeforeToday = 30;
constexpr int averagedDaysBeforeToday = 6;

// NaN or infinity would turn into null in the JSON and a negative time means a clock step, not a scan.
bool isStorableDuration(double seconds) {
    return std::isfinite(seconds) && seconds >= 0;
}

// Midnight in the clock's own zone; the machine's local time when the clock gives local time, which works even
// where no time-zone database names the system zone.
QDateTime dayStart(const QDateTime& now, int daysBefore) {
    const QDate day = now.date().addDays(-daysBefore);
    return now.timeSpec() == Qt::LocalTime ? day.startOfDay() : day.startOfDay(now.timeZone());
}

QString dayKey(const QDateTime& start) {
    return start.toUTC().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss'Z'"));
}

// An internet date-time with seconds and an offset ("Z" or "+01:00"), nothing looser: a bare date or
// fractional seconds do not parse, so such keys drop out of the history.
std::optional<QDateTime> parseDayKey(const QString& text) {
    static const QRegularExpression pattern(QStringLiteral(
        "^([0-9]{4})-([0-9]{2})-([0-9]{2})T([0-9]{2}):([0-9]{2}):([0-9]{2})(?:(Z)|([+-])([0-9]{2}):?([0-9]{2}))$"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    const auto number = [&match](int group) { return match.captured(group).toInt(); };
    const QDate date(number(1), number(2), number(3));
    const QTime time(number(4), number(5), number(6));
    const int offsetMinutes = number(9) * 60 + number(10);
    if (!date.isValid() || !time.isValid() || number(9) > 23 || number(10) > 59)
        return std::nullopt;
    const int offsetSeconds = (match.captured(8) == QStringLiteral("-") ? -60 : 60) * offsetMinutes;
    const QDateTime parsed(date, time, offsetSeconds == 0 ? QTimeZone::utc() : QTimeZone(offsetSeconds));
    if (!parsed.isValid())
        return std::nullopt;
    return parsed;
}

bool isOnOrAfter(const QString& key, const QDateTime& start) {
    const auto date = parseDayKey(key);
    return date && *date >= start;
}

} // namespace

QList<ContentView::StartupScanSample> ContentView::loadStartupScanHistory() const {
    const std::string text = setting(Settings::startupScanHistory).toStdString();
    const nlohmann::json json = nlohmann::json::parse(text, nullptr, false);
    if (!json.is_array())
        return {};
    // An element of the wrong shape loses the whole history rather than keeping a partly understood one; a
    // negative duration (a clock step, not a scan) drops that sample alone.
    QList<StartupScanSample> samples;
    for (const auto& element : json) {
        if (!element.is_object())
            return {};
        const auto key = element.find("dayKey");
        const auto duration = element.find("durationSeconds");
        if (key == element.end() || !key->is_string() || duration == element.end() || !duration->is_number())
            return {};
        const double seconds = duration->get<double>();
        if (!isStorableDuration(seconds))
            continue;
        samples.append(StartupScanSample{QString::fromStdString(key->get<std::string>()), seconds});
    }
    return samples;
}

void ContentView::saveStartupScanHistory(const QList<StartupScanSample>& samples) {
    nlohmann::ordered_json array = nlohmann::ordered_json::array();
    for (const StartupScanSample& sample : samples) {
        if (!isStorableDuration(sample.durationSeconds))
            return;
        nlohmann::ordered_json object;
        object["dayKey"] = sample.dayKey.toStdString();
        object["durationSeconds"] = sample.durationSeconds;
        array.push_back(std::move(object));
    }
    std::string text;
    try {
        text = array.dump();
    } catch (const nlohmann::json::exception&) {
        return; // a key that is not valid UTF-8: keep the stored history as it is
    }
    setSetting(Settings::startupScanHistory, QString::fromStdString(text));
}

void ContentView::recordStartupScanSample(double durationSeconds) {
    const QDateTime now = m_platform.now();
    const QDateTime todayStart = dayStart(now, 0);
    if (isStorableDuration(durationSeconds) && todayStart.isValid()) {
        const QString today = dayKey(todayStart);
        QList<StartupScanSample> samples = loadStartupScanHistory();
        samples.removeIf([&today](const StartupScanSample& sample) { return sample.dayKey == today; });
        samples.append(StartupScanSample{today, durationSeconds});
        const QDateTime cutoff = dayStart(now, keptDaysBeforeToday);
        if (cutoff.isValid()) {
            samples.removeIf(
                [&cutoff](const StartupScanSample& sample) { return !isOnOrAfter(sample.dayKey, cutoff); });
        }
        saveStartupScanHistory(samples);
    }
    refreshStartupAverageText();
}

void ContentView::refreshStartupAverageText() {
    const QDateTime from = dayStart(m_platform.now(), averagedDaysBeforeToday);
    if (!from.isValid()) {
        m_startup.startupAverageText = QStringLiteral("N/A");
        markChanged(StateArea::startup);
        return;
    }
    double total = 0;
    qint64 count = 0;
    for (const StartupScanSample& sample : loadStartupScanHistory()) {
        if (isOnOrAfter(sample.dayKey, from)) {
            total += sample.durationSeconds;
            ++count;
        }
    }
    // QString::number always writes a '.' decimal point, whatever the user's locale.
    m_startup.startupAverageText =
        count == 0
            ? QStringLiteral("N/A (historique insuffisant)")
            : QStringLiteral("%1s (%2 relevés/7j)").arg(QString::number(total / double(count), 'f', 2)).arg(count);
    markChanged(StateArea::startup);
}
