/*
 * Checks how ProbeCommandRunner starts a tool, gathers its two output streams and gives up on it.
 * Each test writes a small shell script into a temporary folder, runs it and compares the text
 * that comes back. An empty result covers several cases: a path that cannot be run, a missed
 * deadline and output past the size cap. The exit status is not among them, since a failing tool
 * may still have printed a useful message.
 */
#include "telemetry/ProbeCommandRunner.h"
#include "support/TestFiles.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// Folds two outcomes into one empty optional: the tool gave no output object, or it ran and
// printed nothing but white space.
std::optional<QString> combinedOf(const QString& tool, const QStringList& arguments = {},
                                  std::chrono::milliseconds timeout = 5s) {
    const auto output = ProbeCommandRunner::runCommand(tool, arguments, timeout);
    if (!output)
        return std::nullopt;
    return output->combined();
}

} // namespace

TEST(ProbeCommandRunner, JoinsAndTrimsWhatTheToolPrintedWhateverItsStatus) {
    struct Case {
        const char* label;
        const char* body;
        std::optional<QString> expected;
    };
    // Standard output comes first, then standard error on a new line. Only the outer ends are
    // trimmed, so the blank line and the indent before "second" stay. The lone byte 0xE9 is not
    // valid UTF-8 and becomes the replacement character.
    const Case cases[] = {
        {"standard error only", "echo 'only here' >&2", QStringLiteral("only here")},
        {"one line on each stream", "echo out; echo err >&2", QStringLiteral("out\nerr")},
        {"framed by blank lines and spaces", "printf '\\n\\n  first\\n\\n second  \\n\\n'",
         QStringLiteral("first\n\n second")},
        {"failing status with a message", "echo 'no such disk'; exit 1", QStringLiteral("no such disk")},
        {"silent success", "exit 0", std::nullopt},
        {"white space only", "printf ' \\n\\t\\n'; printf '  \\n' >&2", std::nullopt},
        {"invalid UTF-8", "printf 'caf\\351'", QStringLiteral("caf") + QChar(0xFFFD)},
    };
    QTemporaryDir dir;
    for (const Case& c : cases) {
        const QString tool = writeShellScript(dir.filePath(QStringLiteral("tool")), c.body);
        EXPECT_EQ(combinedOf(tool), c.expected) << c.label;
    }
}

TEST(ProbeCommandRunner, KeepsStandardErrorApartFromStandardOutput) {
    QTemporaryDir dir;
    const QString tool = writeShellScript(dir.filePath(QStringLiteral("tool")), "echo report; echo warning >&2");
    const auto output = ProbeCommandRunner::runCommand(tool, {}, 5s);
    ASSERT_TRUE(output);
    // The separate streams keep their final line break; trimming belongs to combined().
    EXPECT_EQ(output->standardOutput, QStringLiteral("report\n"));
    EXPECT_EQ(output->standardError, QStringLiteral("warning\n"));
}

TEST(ProbeCommandRunner, HandsEveryArgumentOverAsItIs) {
    QTemporaryDir dir;
    const QString tool =
        writeShellScript(dir.filePath(QStringLiteral("tool")), "for a in \"$@\"; do echo \"[$a]\"; done");
    // The last argument would be split at its blank and have $(id) replaced if a shell read it on
    // the way; the brackets show where each argument ends.
    const QStringList arguments = {QStringLiteral("-b"), QStringLiteral("--"), QStringLiteral("-dash name; $(id)")};
    EXPECT_EQ(combinedOf(tool, arguments), QStringLiteral("[-b]\n[--]\n[-dash name; $(id)]"));
}

TEST(ProbeCommandRunner, GivesNothingForAMissingOrNonExecutablePath) {
    QTemporaryDir dir;
    EXPECT_FALSE(combinedOf(dir.filePath(QStringLiteral("absent"))));
    // A folder usually carries the execute permission too, so that permission alone does not make
    // a path a tool.
    EXPECT_FALSE(combinedOf(dir.path()));
    const QString plain = dir.filePath(QStringLiteral("plain"));
    QFile file(plain);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("#!/bin/sh\necho hi\n");
    file.close();
    EXPECT_FALSE(combinedOf(plain));
}

TEST(ProbeCommandRunner, StopsAndReapsAToolThatRunsPastTheDeadline) {
    QTemporaryDir dir;
    const QString pidFile = dir.filePath(QStringLiteral("pid"));
    // The tool ignores the polite signal and has a child of its own: only the group kill ends both.
    const QString tool = writeShellScript(dir.filePath(QStringLiteral("slow")),
                                          QByteArray("trap '' TERM; echo $$ > '") + pidFile.toUtf8() +
                                              "'; echo started; sleep 30 & wait");
    // The bound of 10 seconds is loose enough for a slow machine, yet well under the 30 seconds
    // that the sleeping child would last. The "started" line is lost as well: a run past its
    // deadline gives no partial output.
    QElapsedTimer timer;
    timer.start();
    EXPECT_FALSE(combinedOf(tool, {}, 300ms));
    EXPECT_LT(timer.elapsed(), 10000);
    EXPECT_TRUE(processIsGone(pidFile));
}

TEST(ProbeCommandRunner, ReadsOutputLargerThanAPipeBufferAndRefusesOnePastTheCap) {
    QTemporaryDir dir;
    const QString tool = writeShellScript(dir.filePath(QStringLiteral("chatty")),
                                          "head -c 200000 /dev/zero | tr '\\0' x; echo; echo end");
    const auto output = ProbeCommandRunner::runCommand(tool, {}, 10s);
    ASSERT_TRUE(output);
    // The 5 extra characters are the line break after the x's and "end" with its own.
    EXPECT_EQ(output->standardOutput.size(), 200000 + 5);
    EXPECT_TRUE(output->standardOutput.endsWith(QStringLiteral("\nend\n")));

    // The cap of 65536 is below the 200005 characters printed, and the result is empty, not cut to
    // size.
    EXPECT_FALSE(ProbeCommandRunner::runCommand(tool, {}, 10s, 64 * 1024));
}
