/*
 * Checks how ContentView keeps startup scan durations in one JSON setting and turns them into the
 * average text. The fixture gives the view a clock that the tests can set; each test moves it,
 * records samples or writes the setting directly, then reads back the keys, the stored text or the
 * average. recordStartupScanSample brings the average text up to date by itself, while a setting
 * written with setSetting is followed by refreshStartupAverageText before the text is checked.
 */
#include "app/ContentView.h"
#include "support/TestPlatform.h"

#include <QLocale>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// A fixed offset without daylight saving, so the expected keys do not depend on the machine's own
// zone.
const QTimeZone plusOne(3600);

class StartupHistory : public ::testing::Test {
protected:
    StartupHistory() {
        Platform platform = test.platform();
        // The lambda holds its own shared_ptr to the same QDateTime, so each later setNow changes
        // the time the view reads.
        platform.now = [clock = clock] { return *clock; };
        view = std::make_unique<ContentView>(platform);
    }

    void setNow(QDate date, QTime time = QTime(12, 0), const QTimeZone& zone = plusOne) {
        *clock = QDateTime(date, time, zone);
    }

    QStringList keys() const {
        QStringList result;
        for (const auto& sample : view->loadStartupScanHistory())
            result.append(sample.dayKey);
        return result;
    }

    // The key of local midnight, days before the clock's date, in the +01:00 zone.
    QString keyDaysBefore(int days) const {
        // With the clock on 15 March 2026, 0 gives 2026-03-14T23:00:00Z, because midnight at
        // +01:00 is 23:00 UTC on the day before.
        return QDateTime(clock->date().addDays(-days), QTime(0, 0), plusOne)
            .toUTC()
            .toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss'Z'"));
    }

    TestPlatform test;
    std::shared_ptr<QDateTime> clock = std::make_shared<QDateTime>();
    std::unique_ptr<ContentView> view;
};

} // namespace

TEST_F(StartupHistory, TheDayKeyIsTheInstantLocalMidnightBeganWrittenInUtc) {
    setNow(QDate(2026, 3, 15), QTime(10, 0));
    view->recordStartupScanSample(1.5);
    EXPECT_EQ(view->setting(Settings::startupScanHistory),
              QStringLiteral(R"([{"dayKey":"2026-03-14T23:00:00Z","durationSeconds":1.5}])"));
    EXPECT_EQ(view->startup().startupAverageText, QStringLiteral("1.50s (1 relevés/7j)"));

    // Daylight saving starts in Paris on 29 March 2026: midnight is UTC+1 that day and UTC+2 the next.
    const QTimeZone paris("Europe/Paris");
    ASSERT_TRUE(paris.isValid());
    setNow(QDate(2026, 3, 29), QTime(12, 0), paris);
    view->recordStartupScanSample(1);
    setNow(QDate(2026, 3, 30), QTime(0, 30), paris);
    view->recordStartupScanSample(1);
    // The last two keys are 23 hours apart, so a key made by adding 24 hours to the one before
    // would be wrong here.
    EXPECT_EQ(keys(), (QStringList{QStringLiteral("2026-03-14T23:00:00Z"), QStringLiteral("2026-03-28T23:00:00Z"),
                                   QStringLiteral("2026-03-29T22:00:00Z")}));
}

TEST_F(StartupHistory, TheLastScanOfADayReplacesTheEarlierOnes) {
    setNow(QDate(2026, 3, 14), QTime(9, 0));
    view->recordStartupScanSample(1.0);
    setNow(QDate(2026, 3, 15), QTime(0, 10));
    view->recordStartupScanSample(1.0);
    setNow(QDate(2026, 3, 15), QTime(23, 50));
    view->recordStartupScanSample(2.0);
    const auto samples = view->loadStartupScanHistory();
    ASSERT_EQ(samples.size(), 2);
    EXPECT_EQ(samples[1].dayKey, keyDaysBefore(0));
    EXPECT_EQ(samples[1].durationSeconds, 2.0);
    // (1.0 + 2.0) / 2 = 1.50. Had the replaced sample still counted, the result would be 4.0 / 3 =
    // 1.33 over three samples.
    EXPECT_EQ(view->startup().startupAverageText, QStringLiteral("1.50s (2 relevés/7j)"));
}

TEST_F(StartupHistory, KeepsTodayAndTheThirtyDaysBeforeIt) {
    setNow(QDate(2026, 1, 1));
    // The last pass sets the clock to 9 February, so the 31 keys kept run from 10 January to that
    // day.
    for (int day = 0; day < 40; ++day) {
        setNow(QDate(2026, 1, 1).addDays(day));
        view->recordStartupScanSample(day);
    }
    const QStringList kept = keys();
    ASSERT_EQ(kept.size(), 31);
    EXPECT_EQ(kept.first(), keyDaysBefore(30));
    EXPECT_EQ(kept.last(), keyDaysBefore(0));

    // Two elements test the age limit, at 31 and 30 days. The next two mean yesterday but spell
    // the key differently, as a bare date and with milliseconds; the last spells yesterday exactly
    // and has its fields in another order.
    const QString stored =
        QStringLiteral(R"([{"dayKey":"%1","durationSeconds":1},{"dayKey":"%2","durationSeconds":2},)"
                       R"({"dayKey":"2026-02-08","durationSeconds":3},)"
                       R"({"dayKey":"%3.000Z","durationSeconds":4},)"
                       R"({"durationSeconds":5,"dayKey":"%4","note":"extra keys are ignored"}])")
            .arg(keyDaysBefore(31), keyDaysBefore(30), keyDaysBefore(1).chopped(1), keyDaysBefore(1));
    view->setSetting(Settings::startupScanHistory, stored);
    view->refreshStartupAverageText();
    // Only the element of 5 seconds counts: the first two are older than a week, and the two odd
    // spellings match no day.
    EXPECT_EQ(view->startup().startupAverageText, QStringLiteral("5.00s (1 relevés/7j)"));
    view->recordStartupScanSample(6);
    // Recording also prunes the stored list: the key 31 days old and both odd spellings are gone,
    // while the one 30 days old stays.
    EXPECT_EQ(keys(), (QStringList{keyDaysBefore(30), keyDaysBefore(1), keyDaysBefore(0)}));
}

TEST_F(StartupHistory, OneBadElementLosesTheWholeHistory) {
    setNow(QDate(2026, 3, 15));
    const QString good = QStringLiteral(R"({"dayKey":"%1","durationSeconds":1})").arg(keyDaysBefore(1));
    // The first three are not arrays at all; the other four put a valid element before one that is
    // not an object, lacks its duration or has a field of the wrong type.
    const QString stored[] = {
        QStringLiteral("not json"),
        QString(),
        QStringLiteral("{}"),
        QStringLiteral("[%1,5]").arg(good),
        QStringLiteral(R"([%1,{"dayKey":"x"}])").arg(good),
        QStringLiteral(R"([%1,{"dayKey":7,"durationSeconds":1}])").arg(good),
        QStringLiteral(R"([%1,{"dayKey":"x","durationSeconds":"1"}])").arg(good),
    };
    for (const QString& text : stored) {
        view->setSetting(Settings::startupScanHistory, text);
        EXPECT_TRUE(view->loadStartupScanHistory().isEmpty()) << text.toStdString();
        view->refreshStartupAverageText();
        EXPECT_EQ(view->startup().startupAverageText, QStringLiteral("N/A (historique insuffisant)"));
        view->recordStartupScanSample(2);
        // Only today's key is left, so the valid element beside the bad one is not recovered by
        // the next write.
        EXPECT_EQ(keys(), QStringList{keyDaysBefore(0)});
        EXPECT_EQ(view->startup().startupAverageText, QStringLiteral("2.00s (1 relevés/7j)"));
    }
}

TEST_F(StartupHistory, ASampleNoScanCanTakeIsSkippedAndTheOthersKept) {
    setNow(QDate(2026, 3, 15));
    // A negative number has the right type, so it costs only its own element, unlike the malformed
    // ones in the test above.
    const QString stored = QStringLiteral(R"([{"dayKey":"%1","durationSeconds":-1},)"
                                          R"({"dayKey":"%2","durationSeconds":3},)"
                                          R"({"dayKey":"%3","durationSeconds":-0.5}])")
                               .arg(keyDaysBefore(2), keyDaysBefore(1), keyDaysBefore(0));
    view->setSetting(Settings::startupScanHistory, stored);
    const auto samples = view->loadStartupScanHistory();
    ASSERT_EQ(samples.size(), 1);
    EXPECT_EQ(samples[0].dayKey, keyDaysBefore(1));
    view->refreshStartupAverageText();
    EXPECT_EQ(view->startup().startupAverageText, QStringLiteral("3.00s (1 relevés/7j)"));
}

TEST_F(StartupHistory, TheAverageCountsTodayAndTheSixDaysBeforeWithAPointInEveryLocale) {
    setNow(QDate(2026, 3, 15));
    QStringList elements;
    // Each duration is the age in days plus one, so today and the six days before hold 1 to 7 and
    // average 28 / 7 = 4.00. A window one day longer would give 4.50.
    for (int day = 10; day >= 0; --day)
        elements.append(QStringLiteral(R"({"dayKey":"%1","durationSeconds":%2})").arg(keyDaysBefore(day)).arg(day + 1));
    view->setSetting(Settings::startupScanHistory,
                     QLatin1Char('[') + elements.join(QLatin1Char(',')) + QLatin1Char(']'));
    // A default-constructed QLocale copies the current default, which is put back before the check
    // so that later tests are not run in French, where the decimal separator is a comma.
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
    view->refreshStartupAverageText();
    QLocale::setDefault(previous);
    EXPECT_EQ(view->startup().startupAverageText, QStringLiteral("4.00s (7 relevés/7j)"));
}

TEST_F(StartupHistory, ADurationThatIsNotAFiniteNonNegativeNumberIsNeverStored) {
    setNow(QDate(2026, 3, 15));
    view->recordStartupScanSample(0.25);
    const QString stored = view->setting(Settings::startupScanHistory);
    for (const double bad : {std::nan(""), std::numeric_limits<double>::infinity(), -0.5}) {
        // On the next day an accepted value would add a second element, so the comparison with the
        // stored text would show it.
        setNow(QDate(2026, 3, 16));
        view->recordStartupScanSample(bad);
        EXPECT_EQ(view->setting(Settings::startupScanHistory), stored) << bad;
        view->saveStartupScanHistory({{keyDaysBefore(0), bad}});
        EXPECT_EQ(view->setting(Settings::startupScanHistory), stored) << bad;
    }
    EXPECT_EQ(view->startup().startupAverageText, QStringLiteral("0.25s (1 relevés/7j)"));
}
