/*
 * Runs real shell commands to check how child processes are waited for, timed out, capped and
 * reported. Scripts that must be seen to die write their process number to a file in a temporary
 * directory, and the test then looks that process up. Time limits are kept far apart, so an early
 * return can be told from one at the deadline even on a slow machine.
 */
#include "platform/ChildProcess.h"
#include "support/TestFiles.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <signal.h>
#include <unistd.h>

using namespace std::chrono_literals;

TEST(ProcessWait, ReportsAnEndedChildAtOnceAndARunningOneAtTheDeadline) {
    QProcess quick;
    quick.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("exit 3")});
    ASSERT_TRUE(quick.waitForStarted());
    QElapsedTimer timer;
    timer.start();
    EXPECT_TRUE(waitForExit(quick, 5s));
    // Far below the 5 s allowed, so the wait must have ended with the child and not with its
    // deadline.
    EXPECT_LT(timer.elapsed(), 2000);
    EXPECT_TRUE(waitForExit(quick, 0s)); // already ended: no wait

    QProcess slow;
    // exec replaces the shell with sleep, so the kill below hits the sleeping process itself and
    // leaves nothing behind.
    slow.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("exec sleep 30")});
    ASSERT_TRUE(slow.waitForStarted());
    timer.restart();
    EXPECT_FALSE(waitForExit(slow, 200ms));
    // Ten milliseconds of slack for timers that fire slightly early.
    EXPECT_GE(timer.elapsed(), 190);
    EXPECT_LT(timer.elapsed(), 5000);           // far below the child's 30 s
    EXPECT_EQ(slow.state(), QProcess::Running); // the wait never ends the child itself
    slow.kill();
    slow.waitForFinished();
}

TEST(ChildProcess, ReportsMissingToolsTimeoutsAndLargeOutput) {
    QTemporaryDir dir;
    const auto missing = runChildProcess(dir.filePath(QStringLiteral("absent")), {});
    EXPECT_FALSE(missing.started);
    EXPECT_EQ(missing.launchError, QStringLiteral("le fichier « %1 » n’existe pas").arg(dir.filePath("absent")));
    // Creates an empty file without execute permission, so the launch fails for another reason
    // than a missing file and needs its own message.
    QFile plain(dir.filePath(QStringLiteral("plain")));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    const auto notExecutable = runChildProcess(plain.fileName(), {});
    EXPECT_FALSE(notExecutable.started);
    EXPECT_EQ(notExecutable.launchError, QStringLiteral("permission refusée pour « %1 »").arg(plain.fileName()));

    // One mebibyte is more than a pipe normally holds, so the output has to be read while the
    // child runs, or the child would block on its write. The error stream must arrive separately.
    const auto large = runChildProcess(QStringLiteral("/bin/sh"),
                                       {QStringLiteral("-c"), QStringLiteral("head -c 1048576 /dev/zero; echo x >&2")});
    EXPECT_TRUE(large.succeeded());
    EXPECT_EQ(large.standardOutput.size(), 1048576);
    EXPECT_EQ(large.standardError, QByteArray("x\n"));

    const QString pidFile = dir.filePath(QStringLiteral("pid"));
    ChildProcessOptions options;
    options.timeout = 200ms;
    options.killGrace = 100ms;
    // The child ignores the polite signal, so only the kill ends it.
    const auto slow = runChildProcess(QStringLiteral("/bin/sh"),
                                      {QStringLiteral("-c"),
                                       QStringLiteral("trap '' TERM; echo $$ > \"$1\"; while :; do sleep 0.05; done"),
                                       QStringLiteral("sh"), pidFile},
                                      options);
    EXPECT_TRUE(slow.started);
    EXPECT_TRUE(slow.timedOut);
    EXPECT_FALSE(slow.succeeded());
    EXPECT_TRUE(processIsGone(pidFile));
}

// A negative timeout means no deadline: the child takes 0.3 s and must still end by itself.
TEST(ChildProcess, ANegativeTimeoutWaitsForTheEnd) {
    ChildProcessOptions options;
    options.timeout = -1ms;
    const auto result = runChildProcess(QStringLiteral("/bin/sh"),
                                        {QStringLiteral("-c"), QStringLiteral("sleep 0.3; echo done")}, options);
    EXPECT_TRUE(result.succeeded());
    EXPECT_FALSE(result.timedOut);
    EXPECT_EQ(result.standardOutput, QByteArray("done\n"));
}

// wc reads to the end of its input, so it ends at once with a count of 0; an inherited terminal or
// open pipe could keep it waiting.
TEST(ChildProcess, StandardInputIsTheNullDevice) {
    const auto result = runChildProcess(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("wc -c")});
    EXPECT_TRUE(result.succeeded());
    EXPECT_EQ(result.standardOutput.trimmed(), QByteArray("0"));
}

namespace {

// Gives 0 when the file cannot be opened or holds no number. Callers must check for that before
// using the result, because kill with 0 addresses the test's own process group.
pid_t readPid(const QString& pidFile) {
    QFile file(pidFile);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    return pid_t(file.readAll().trimmed().toLongLong());
}

// A child left to the init process may stay a zombie for a moment: that counts as ended.
bool hasEnded(pid_t pid) {
    // Signal 0 only asks whether the process exists. Other errors, such as a missing permission,
    // do not mean that it has ended.
    if (::kill(pid, 0) == -1 && errno == ESRCH)
        return true;
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray line = stat.readAll();
    // The command name stands in parentheses and may itself contain one, so the last closing one
    // is used. The state letter follows after a space: in "123 (sleep) Z 1" it is the Z.
    const qsizetype close = line.lastIndexOf(')');
    return close >= 0 && line.mid(close + 2, 1) == "Z";
}

// Polls every 10 ms for about 3 s, since a killed process disappears a little after the signal was
// sent.
bool endsSoon(pid_t pid) {
    QElapsedTimer timer;
    timer.start();
    while (!hasEnded(pid)) {
        if (timer.elapsed() > 3000)
            return false;
        ::usleep(10000);
    }
    return true;
}

} // namespace

// A script that starts a child and waits for it, the way tool wrappers do: the deadline must end both.
TEST(ChildProcess, TheDeadlineEndsWhatTheChildStarted) {
    QTemporaryDir dir;
    const QString pidFile = dir.filePath(QStringLiteral("pid"));
    ChildProcessOptions options;
    options.timeout = 300ms;
    options.killGrace = 100ms;
    // $! is the number of the sleep started in the background, a grandchild of the test, and wait
    // keeps the shell alive until the deadline.
    const auto run = runChildProcess(
        QStringLiteral("/bin/sh"),
        {QStringLiteral("-c"), QStringLiteral("sleep 30 & echo $! > \"$1\"; wait"), QStringLiteral("sh"), pidFile},
        options);
    EXPECT_TRUE(run.timedOut);
    const pid_t grandchild = readPid(pidFile);
    ASSERT_GT(grandchild, 0);
    EXPECT_TRUE(endsSoon(grandchild));
    // Cleans up after a failed expectation, so that no sleep outlives the test.
    if (!hasEnded(grandchild))
        ::kill(grandchild, SIGKILL);
}

// yes writes without end, so only the cap can stop it well before the 20 s timeout. The two cases
// cover both streams, and both a direct child and a grandchild as the writer.
TEST(ChildProcess, AStreamPastItsCapStopsTheChildAndIsCut) {
    struct Case {
        const char* label;
        const char* script;
        bool onStandardError;
    };
    const Case cases[] = {
        // The grandchild writes its own number before its first byte: the cap can stop the shell at any moment.
        {"standard output, from a grandchild", "sh -c 'echo $$ > \"$1\"; exec yes' sh \"$1\" & wait", false},
        {"standard error", "echo $$ > \"$1\"; exec yes >&2", true},
    };
    for (const Case& test : cases) {
        QTemporaryDir dir;
        const QString pidFile = dir.filePath(QStringLiteral("pid"));
        ChildProcessOptions options;
        options.timeout = 20s;
        options.killGrace = 100ms;
        options.outputCap = 64 * 1024;
        QElapsedTimer timer;
        timer.start();
        const auto run = runChildProcess(
            QStringLiteral("/bin/sh"),
            {QStringLiteral("-c"), QString::fromUtf8(test.script), QStringLiteral("sh"), pidFile}, options);
        EXPECT_LT(timer.elapsed(), 5000) << test.label;
        EXPECT_TRUE(run.outputCut) << test.label;
        EXPECT_FALSE(run.timedOut) << test.label;
        EXPECT_FALSE(run.succeeded()) << test.label;
        const QByteArray& flooded = test.onStandardError ? run.standardError : run.standardOutput;
        // Exactly the cap is kept, 65,536 bytes, even if the last read brought more.
        EXPECT_EQ(flooded.size(), options.outputCap) << test.label;
        EXPECT_TRUE(flooded.startsWith("y\ny\n")) << test.label;
        const pid_t writer = readPid(pidFile);
        ASSERT_GT(writer, 0) << test.label;
        EXPECT_TRUE(endsSoon(writer)) << test.label;
    }
}

// Output exactly as long as the cap is the boundary case: nothing is lost, so the run counts as a
// success and not as cut.
TEST(ChildProcess, OutputUpToTheCapIsKeptWhole) {
    ChildProcessOptions options;
    options.outputCap = 4096;
    const auto run = runChildProcess(QStringLiteral("/bin/sh"),
                                     {QStringLiteral("-c"), QStringLiteral("head -c 4096 /dev/zero")}, options);
    EXPECT_TRUE(run.succeeded());
    EXPECT_FALSE(run.outputCut);
    EXPECT_EQ(run.standardOutput.size(), 4096);
}
