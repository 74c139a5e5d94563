/*
 * Checks the record's log, its mission events and its notifications against fake platform
 * services. The tests build their records through the fixture, which puts its own clock in place
 * of the platform's, so the times in the expected texts are fixed. The default locale is set
 * before each test because the log's time text follows it, and goes back to the system's
 * afterwards.
 */
#include "app/ContentView.h"
#include "support/TestPlatform.h"

#include <QLocale>
#include <QRegularExpression>
#include <QTimeZone>

#include <gtest/gtest.h>

namespace {

struct ActivityFeed : ::testing::Test {
    void SetUp() override { QLocale::setDefault(QLocale(QLocale::French, QLocale::France)); }
    void TearDown() override { QLocale::setDefault(QLocale::system()); }

    TestPlatform fakes;
    QDateTime clock = QDateTime(QDate(2026, 3, 4), QTime(14, 5, 9));

    std::unique_ptr<ContentView> makeRecord() {
        Platform platform = fakes.platform();
        // Reads the fixture's clock at each call instead of copying it, so a test can change the
        // time; the record must therefore not outlive the fixture.
        platform.now = [this] { return clock; };
        return std::make_unique<ContentView>(platform);
    }
};

} // namespace

TEST_F(ActivityFeed, LogLinesCarryTheTimeOfDayNewestFirstAndKeepEighty) {
    auto record = makeRecord();
    for (int i = 1; i <= 81; ++i)
        record->appendSystemLog(QStringLiteral("ligne %1").arg(i));
    ASSERT_EQ(record->systemLogs().size(), 80);
    EXPECT_EQ(record->systemLogs().first(), QStringLiteral("[14:05:09] ligne 81"));
    EXPECT_EQ(record->systemLogs().last(), QStringLiteral("[14:05:09] ligne 2"));
    // Seconds since 1 January 2001 UTC, the reference the glyph rain carries.
    const QDateTime reference(QDate(2001, 1, 1), QTime(0, 0), QTimeZone::utc());
    // secsTo compares the two as instants, so the local clock can be measured against a UTC
    // reference in whatever zone the test runs.
    EXPECT_DOUBLE_EQ(record->shell().matrixLastActionTime, double(reference.secsTo(clock)));
}

TEST_F(ActivityFeed, LogTimeFollowsTheLocaleClockWithSeconds) {
    struct Case {
        QLocale locale;
        QTime time;
        QString expected;
    };
    const Case cases[] = {
        {QLocale(QLocale::French, QLocale::France), QTime(9, 5, 9), QStringLiteral("[09:05:09] x")},
        {QLocale(QLocale::English, QLocale::UnitedStates), QTime(21, 5, 9), QStringLiteral("[9:05:09 PM] x")},
    };
    for (const auto& c : cases) {
        QLocale::setDefault(c.locale);
        clock = QDateTime(QDate(2026, 3, 4), c.time);
        // A new record for each case, built after the locale and the clock are set.
        auto record = makeRecord();
        record->appendSystemLog(QStringLiteral("x"));
        EXPECT_EQ(record->systemLogs().first(), c.expected);
    }
}

TEST_F(ActivityFeed, MissionEventsStartWithTwoAndKeepThirtyTwo) {
    auto record = makeRecord();
    ASSERT_EQ(record->missionEvents().size(), 2);
    EXPECT_EQ(record->missionEvents()[0].title, QStringLiteral("Contrôle initial"));
    EXPECT_EQ(record->missionEvents()[0].level, MissionEvent::Level::success);
    EXPECT_EQ(record->missionEvents()[1].title, QStringLiteral("Inventaire apps"));

    // Thirty events on top of the first two make 32, which fills the list without dropping one, so
    // the oldest is still last.
    for (int i = 1; i <= 30; ++i)
        record->addMissionEvent(QStringLiteral("e%1").arg(i), QString(), MissionEvent::Level::info);
    EXPECT_EQ(record->missionEvents().last().title, QStringLiteral("Inventaire apps"));
    // The 33rd event pushes out the one that was last, and the other starting event takes its
    // place.
    record->addMissionEvent(QStringLiteral("e31"), QString(), MissionEvent::Level::warning);
    EXPECT_EQ(record->missionEvents().size(), 32);
    EXPECT_EQ(record->missionEvents().last().title, QStringLiteral("Contrôle initial"));
    // This pushes out the second starting event as well, leaving e1 as the oldest; the new event
    // is at the front with its detail and the clock's time.
    record->addMissionEvent(QStringLiteral("e32"), QStringLiteral("détail"), MissionEvent::Level::warning);
    EXPECT_EQ(record->missionEvents().last().title, QStringLiteral("e1"));
    EXPECT_EQ(record->missionEvents().first().detail, QStringLiteral("détail"));
    EXPECT_EQ(record->missionEvents().first().date, clock);
}

TEST_F(ActivityFeed, RetroNotificationsFollowTheSwitch) {
    auto record = makeRecord();
    record->postRetroNotification(QStringLiteral("M-AJ FOND / ALERT"), QStringLiteral("3 mises à jour"));
    ASSERT_EQ(fakes.notifier->posted.size(), 1);
    const auto& request = fakes.notifier->posted.first();
    EXPECT_EQ(request.subtitle, QStringLiteral("TIDEWRIGHT / BACKGROUND MONITOR"));
    EXPECT_EQ(request.title, QStringLiteral("M-AJ FOND / ALERT"));
    // The identifier must end in a UUID with upper-case digits and no braces, 36 characters long:
    // 32 hexadecimal digits and 4 hyphens.
    EXPECT_TRUE(
        QRegularExpression(QStringLiteral("^tidewright\\.retro\\.[0-9A-F-]{36}$")).match(request.identifier).hasMatch())
        << request.identifier.toStdString();

    // With the setting off the second post must not reach the notifier, so the count stays at 1.
    record->setSetting(Settings::retroNotificationsEnabled, false);
    record->postRetroNotification(QStringLiteral("x"), QStringLiteral("y"));
    EXPECT_EQ(fakes.notifier->posted.size(), 1);
}

TEST_F(ActivityFeed, AuthorizationIsAskedOnlyWhileUndecidedAndLoggedOnlyWhenGranted) {
    struct Case {
        bool enabled;
        NotificationAuthorization status;
        bool grants;
        int expectedRequests;
        bool expectLog;
    };
    // Only an undecided status with the switch on leads to a request, and only a granted request
    // to a log line. The other cases would grant too, which shows that the switch or the status
    // holds the request back, not the answer.
    const Case cases[] = {
        {false, NotificationAuthorization::notDetermined, true, 0, false},
        {true, NotificationAuthorization::notDetermined, true, 1, true},
        {true, NotificationAuthorization::notDetermined, false, 1, false},
        {true, NotificationAuthorization::denied, true, 0, false},
        {true, NotificationAuthorization::authorized, true, 0, false},
    };
    for (const auto& c : cases) {
        // Fresh fakes start the request count at zero for each case; they must be set up before
        // makeRecord takes its platform from them.
        fakes = TestPlatform{};
        fakes.notifier->status = c.status;
        fakes.notifier->grants = c.grants;
        auto record = makeRecord();
        record->setSetting(Settings::retroNotificationsEnabled, c.enabled);
        record->refreshNotificationAuthorization();
        EXPECT_EQ(fakes.notifier->authorizationRequests, c.expectedRequests);
        EXPECT_EQ(record->systemLogs().contains(QStringLiteral("[14:05:09] NOTIF: autorisation accordée")),
                  c.expectLog);
    }
}
