/*
 * Runs small shell scripts as real child processes through UpdateScanner::runTool and checks
 * whether missing, failed or output with its text comes back. FakeToolTree gives each test a
 * folder for its scripts, and the run helper adds the arguments and time limits. The timeout test
 * has its scripts write their process number to a file, which processIsGone reads after the call
 * returns. The last test starts no process and checks how two results merge into one.
 */
#include "FakeToolTree.h"

#include "support/TestFiles.h"
#include "updates/UpdateScanner.h"

#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

struct RunnerCase {
    const char* label;
    const char* script; // nullptr: no file at all
    UpdateToolResult expected;
};

// The second argument holds a space, so a runner that joined and split the arguments again would
// print three pieces instead of two in the arguments case.
UpdateToolResult run(const QString& path, std::chrono::milliseconds timeout = 3s) {
    return UpdateScanner::runTool(path, {QStringLiteral("--flag"), QStringLiteral("a b")}, timeout, 200ms);
}

} // namespace

TEST(UpdateToolRunner, MapsEachOutcomeToItsResult) {
    // A zero exit keeps stdout exactly and drops stderr. A nonzero exit uses both streams:
    // "partial\n" and "broken\n" are joined by one more newline and trimmed at the end, giving
    // "partial\n\nbroken". If only whitespace is left, the result is failed. Each of the two bytes
    // that aren't valid UTF-8 becomes one replacement character.
    const RunnerCase cases[] = {
        {"missing file", nullptr, UpdateToolResult::missing()},
        {"status 0, no output", "exit 0", UpdateToolResult::output(QString())},
        {"status 0, stdout kept untrimmed", "printf '  one\\n two  \\n'", UpdateToolResult::output("  one\n two  \n")},
        {"status 0, stderr only", "echo 'warning: slow' >&2", UpdateToolResult::output(QString())},
        {"status 1, message on stderr", "echo 'Error: not signed in' >&2; exit 1",
         UpdateToolResult::output("Error: not signed in")},
        {"status 2, both streams combined", "echo partial; echo broken >&2; exit 2",
         UpdateToolResult::output("partial\n\nbroken")},
        {"status 1, silent", "exit 1", UpdateToolResult::failed()},
        {"status 1, whitespace only", "printf ' \\n\\t'; exit 1", UpdateToolResult::failed()},
        {"killed by a signal, silent", "kill -9 $$", UpdateToolResult::failed()},
        {"invalid UTF-8", "printf 'caf\\303 \\377ok'", UpdateToolResult::output(QStringLiteral("caf\uFFFD \uFFFDok"))},
        {"arguments arrive as given", "printf '%s|' \"$@\"", UpdateToolResult::output("--flag|a b|")},
        {"stdin is the null device", "cat", UpdateToolResult::output(QString())},
    };
    FakeToolTree tree;
    int index = 0;
    for (const RunnerCase& test : cases) {
        const QString path = tree.root() + QStringLiteral("/tool%1").arg(index++);
        if (test.script)
            tree.writeTool(path, QString::fromUtf8(test.script));
        EXPECT_EQ(run(path), test.expected) << test.label;
    }
}

TEST(UpdateToolRunner, FilesThatCannotRunAreMissingOrFailed) {
    FakeToolTree tree;
    const QString plain = tree.root() + QStringLiteral("/plain");
    tree.writeTool(plain, QStringLiteral("exit 0"));
    QFile(plain).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    EXPECT_EQ(run(plain), UpdateToolResult::missing()) << "not executable";
    EXPECT_EQ(run(tree.root()), UpdateToolResult::missing()) << "a folder";
    EXPECT_EQ(run(QString()), UpdateToolResult::missing()) << "empty path";

    // This file exists and has its execute bit, so it isn't missing; it is the start itself that
    // fails, because the interpreter isn't there.
    const QString badInterpreter = tree.root() + QStringLiteral("/bad-interpreter");
    QFile file(badInterpreter);
    file.open(QIODevice::WriteOnly);
    file.write("#!/nonexistent/interpreter\n");
    file.close();
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    EXPECT_EQ(run(badInterpreter), UpdateToolResult::failed()) << "launch fails";
}

TEST(UpdateToolRunner, LargeOutputComesBackWhole) {
    FakeToolTree tree;
    const QString path = tree.root() + QStringLiteral("/chatty");
    // One mebibyte is far more than a pipe holds, so the script would block halfway unless the
    // runner reads while it is still running.
    tree.writeTool(path, QStringLiteral("head -c 1048576 /dev/zero | tr '\\0' 'a'"));
    const UpdateToolResult result = run(path, 10s);
    ASSERT_TRUE(result.isOutput());
    EXPECT_EQ(result.text.size(), 1048576);
    EXPECT_EQ(result.text.count(QLatin1Char('a')), 1048576);
}

TEST(UpdateToolRunner, OutputPastTheCapIsAFailureNotAListing) {
    FakeToolTree tree;
    const QString endless = tree.root() + QStringLiteral("/endless");
    tree.writeTool(endless, QStringLiteral("exec yes 'Package 1.0 -> 2.0'"));
    QElapsedTimer timer;
    timer.start();
    EXPECT_EQ(run(endless, 60s), UpdateToolResult::failed());
    EXPECT_LT(timer.elapsed(), 20000); // stopped at the cap, long before the deadline
}

TEST(UpdateToolRunner, TimedOutChildIsFailedAndReaped) {
    FakeToolTree tree;
    const QString pidFile = tree.root() + QStringLiteral("/pid");
    const QString polite = tree.root() + QStringLiteral("/polite");
    // The shell writes its own number, then exec turns it into sleep under the same number, so the
    // pid file names the process that must be gone.
    tree.writeTool(polite, QStringLiteral("echo $$ > %1; exec sleep 30").arg(FakeToolTree::quoted(pidFile)));

    QElapsedTimer timer;
    timer.start();
    EXPECT_EQ(run(polite, 300ms), UpdateToolResult::failed());
    EXPECT_GE(timer.elapsed(), 300);
    EXPECT_LT(timer.elapsed(), 5000);
    EXPECT_TRUE(processIsGone(pidFile));

    // A child that ignores the terminate request is killed after the grace.
    const QString stubborn = tree.root() + QStringLiteral("/stubborn");
    // The empty trap makes the shell ignore SIGTERM, so it takes SIGKILL to end it. The sleeps are
    // short because the one running at that moment outlives the shell, here by about 50 ms at
    // most.
    tree.writeTool(
        stubborn,
        QStringLiteral("trap '' TERM; echo $$ > %1; while :; do sleep 0.05; done").arg(FakeToolTree::quoted(pidFile)));
    timer.restart();
    EXPECT_EQ(run(stubborn, 300ms), UpdateToolResult::failed());
    EXPECT_LT(timer.elapsed(), 5000);
    EXPECT_TRUE(processIsGone(pidFile));
}

TEST(UpdateToolRunner, TwoPathRuleKeepsTheFirstListing) {
    const auto out = [](const char* text) { return UpdateToolResult::output(QString::fromUtf8(text)); };
    const UpdateToolResult missing = UpdateToolResult::missing();
    const UpdateToolResult failed = UpdateToolResult::failed();
    struct Case {
        UpdateToolResult first, second, expected;
    };
    // The nine pairings of output, failed and missing. Output beats the other two, the first
    // path's beats the second's, and failed beats missing on either side, so missing comes back
    // only when both are missing.
    const Case cases[] = {
        {out("a"), out("b"), out("a")}, {out("a"), failed, out("a")}, {out("a"), missing, out("a")},
        {missing, out("b"), out("b")},  {missing, failed, failed},    {missing, missing, missing},
        {failed, out("b"), out("b")},   {failed, missing, failed},    {failed, failed, failed},
    };
    for (const Case& test : cases)
        EXPECT_EQ(UpdateScanner::combineTwoPaths(test.first, test.second), test.expected);
}
