/*
 * Runs the console's ping command against local servers and checks what the user gets: a start
 * line and a result line in the history, and a sound for each. A helper does the whole run while
 * it is constructed, so the tests only read the lines and sounds it leaves behind.
 */
#include "app/ContentView.h"
#include "support/LocalHttpServer.h"
#include "support/TestPlatform.h"

#include <QHostAddress>
#include <QRegularExpression>
#include <QTcpServer>

#include <gtest/gtest.h>

namespace {

// The result line of one ping against the page at `page`.
struct PingRun {
    // Kept as a member because the tests read the played sounds after the record, local to the
    // constructor, is gone.
    TestPlatform test;
    QStringList lines;

    explicit PingRun(const QUrl& page, std::chrono::milliseconds timeout = std::chrono::milliseconds(4000)) {
        test.layout.captivePortalPage = page.toString();
        // Lets the command use plain http to the local servers; other hosts are still refused, as
        // the last failure case shows.
        test.layout.consoleAllowsLoopbackHttp = true;
        test.layout.pingTimeout = timeout;
        ContentView record(test.platform());
        // Only lines added after this point belong to the ping, whatever the history held already.
        const qsizetype before = record.console().cliHistory.size();
        record.runCLICommand(QStringLiteral("ping"));
        // The first sound goes with the start and the second with the result, so the result line
        // must be in the history by the time the second one plays.
        waitUntil([&] { return test.sound->played.size() >= 2; });
        lines = record.console().cliHistory.mid(before);
    }
};

// Port 0 lets the system choose a free port; once the probe closes, nothing listens there and a
// connection is refused.
QUrl closedPort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return QUrl(QStringLiteral("http://127.0.0.1:%1/hotspot-detect.html").arg(port));
}

} // namespace

TEST(Ping, AnyAnswerIsOkWithItsStatusAndTime) {
    // A page that never ends counts as soon as its status is there: its body is not read.
    const std::pair<int, ServerExchange> answers[] = {
        {200, ServerExchange::respond(200, "<HTML>Success</HTML>")},
        {500, ServerExchange::respond(500, "<HTML>Success</HTML>")},
        {200, ServerExchange::endless(200, {}, QByteArray(4096, 'p'), 1)},
    };
    for (const auto& [status, answer] : answers) {
        // A fresh server per answer, so the single request counted below is this run's own.
        LocalHttpServer server;
        server.route(QStringLiteral("/hotspot-detect.html"), answer);
        PingRun run(server.url(QStringLiteral("/hotspot-detect.html")));
        ASSERT_EQ(run.lines.size(), 2);
        EXPECT_EQ(run.lines.first(), QStringLiteral("PING: test connectivité..."));
        // The elapsed time differs from run to run, so only its form is matched, while the status
        // must be exact.
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^PING OK: HTTP %1 en \\d+ ms$").arg(status))
                        .match(run.lines.last())
                        .hasMatch())
            << run.lines.last().toStdString();
        EXPECT_EQ(run.test.sound->played, QList<RetroSound>({RetroSound::blip, RetroSound::success}));
        ASSERT_EQ(server.heads.size(), 1);
        EXPECT_TRUE(server.heads.first().startsWith("GET /hotspot-detect.html "));
    }
}

TEST(Ping, NoAnswerIsAFailureWithItsReason) {
    LocalHttpServer stalled;
    stalled.route(QStringLiteral("/hotspot-detect.html"), ServerExchange::stall());
    // The last address is turned down for its scheme: the expected line speaks of https, not of a
    // host that cannot be found.
    const struct {
        const char* name;
        QUrl page;
        QString line;
    } cases[] = {
        {"refused", closedPort(), QStringLiteral("PING FAIL: connexion refusée par le serveur.")},
        {"timeout", stalled.url(QStringLiteral("/hotspot-detect.html")),
         QStringLiteral("PING FAIL: le serveur ne répond plus (délai dépassé).")},
        {"plain http elsewhere", QUrl(QStringLiteral("http://example.invalid/hotspot-detect.html")),
         QStringLiteral("PING FAIL: le service doit être joint en https.")},
    };
    for (const auto& c : cases) {
        // A short limit, since the stalled server makes its case wait for all of it.
        PingRun run(c.page, std::chrono::milliseconds(300));
        ASSERT_EQ(run.lines.size(), 2) << c.name;
        EXPECT_EQ(run.lines.last(), c.line) << c.name;
        EXPECT_EQ(run.test.sound->played, QList<RetroSound>({RetroSound::blip, RetroSound::error})) << c.name;
    }
}
