#include "telemetry/ProcessWait.h"

#include <QElapsedTimer>
#include <QProcess>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

TEST(ProcessWait, ReportsAnEndedChildAtOnceAndARunningOneAtTheDeadline) {
    QProcess quick;
    quick.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("exit 3")});
    ASSERT_TRUE(quick.waitForStarted());
    QElapsedTimer timer;
    timer.start();
    EXPECT_TRUE(waitForExit(quick, 5s));
    EXPECT_LT(timer.elapsed(), 2000);
    EXPECT_TRUE(waitForExit(quick, 0s)); // already ended: no wait

    QProcess slow;
    slow.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("exec sleep 30")});
    ASSERT_TRUE(slow.waitForStarted());
    timer.restart();
    EXPECT_FALSE(waitForExit(slow, 200ms));
    EXPECT_GE(timer.elapsed(), 190);
    EXPECT_LT(timer.elapsed(), 1500);
    EXPECT_EQ(slow.state(), QProcess::Running); // the wait never ends the child itself
    slow.kill();
    slow.waitForFinished();
}
