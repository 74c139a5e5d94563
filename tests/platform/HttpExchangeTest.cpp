#include "platform/HttpExchange.h"
#include "support/LocalHttpServer.h"
#include "support/LoopbackNetworkAccess.h"

#include <QCoroTask>

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using Stop = HttpExchange::Stop;

namespace {

const QString route = QStringLiteral("/r");
constexpr qint64 smallCap = 64 * 1024;
// What one read of the connection may bring past the cap before the exchange stops reading it.
constexpr qint64 oneReadAtMost = 1024 * 1024;

HttpExchange::Outcome exchangeWith(const ServerExchange& exchange, HttpExchange::Limits limits,
                                   HttpExchange::Sink sink = {}) {
    LocalHttpServer server;
    server.route(route, exchange);
    LoopbackNetworkAccess network;
    const QByteArray method("GET");
    return QCoro::waitFor(
        HttpExchange::run(network.manager(), QNetworkRequest(server.url(route)), method, {}, limits, std::move(sink)));
}

} // namespace

TEST(HttpExchange, EveryBoundEndsAnExchangeThatWouldNotEnd) {
    const QByteArray piece(4096, 'x');
    const struct {
        const char* name;
        ServerExchange exchange;
        HttpExchange::Limits limits;
        Stop stop;
        std::optional<int> status;
    } cases[] = {
        {"a 200 body without end",
         ServerExchange::endless(200, {}, piece, 1),
         {60s, 60s, smallCap},
         Stop::tooLarge,
         200},
        {"an error page without end",
         ServerExchange::endless(500, {}, piece, 1),
         {60s, 60s, smallCap},
         Stop::tooLarge,
         500},
        {"more than the announced length",
         ServerExchange::endless(200, "Content-Length: 10\r\nTransfer-Encoding: chunked\r\n",
                                 "1000\r\n" + piece + "\r\n", 1),
         {60s, 60s, 64 * 1024 * 1024}, // only the announced length can stop it
         Stop::tooLarge,
         200},
        {"a drip that is never idle long",
         ServerExchange::endless(200, {}, "x", 20),
         {60s, 300ms, smallCap},
         Stop::timedOut,
         200},
        {"a head that drips",
         ServerExchange{{"HTTP/1.1 200 OK\r\nX-Drip: ", "x"}, 20, true, true},
         {60s, 300ms, smallCap},
         Stop::timedOut,
         std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const HttpExchange::Outcome outcome = exchangeWith(c.exchange, c.limits);
        EXPECT_EQ(outcome.stop, c.stop);
        EXPECT_EQ(outcome.status, c.status);
        EXPECT_NE(outcome.error, QNetworkReply::NoError);
        EXPECT_LE(outcome.bytesReceived, smallCap + oneReadAtMost);
        EXPECT_LE(outcome.body.size(), smallCap);
    }
}

TEST(HttpExchange, AWholeAnswerWithinItsBoundsIsKeptWhole) {
    const QByteArray body(smallCap, 'b');
    for (const bool announced : {true, false}) {
        SCOPED_TRACE(announced ? "announced length" : "length known at the end");
        const HttpExchange::Outcome outcome =
            exchangeWith(ServerExchange::inChunks(body, 8, 5, announced), {60s, 60s, smallCap});
        EXPECT_EQ(outcome.stop, Stop::none);
        EXPECT_EQ(outcome.error, QNetworkReply::NoError);
        EXPECT_EQ(outcome.status, 200);
        EXPECT_EQ(outcome.body, body);
        EXPECT_EQ(outcome.bytesReceived, body.size());
    }
}

TEST(HttpExchange, ASilentServerEndsAtTheIdleDeadline) {
    const HttpExchange::Outcome outcome = exchangeWith(ServerExchange::stall(), {200ms, 60s, smallCap});
    EXPECT_EQ(outcome.stop, Stop::none);
    EXPECT_EQ(outcome.status, std::nullopt);
    EXPECT_NE(outcome.error, QNetworkReply::NoError);
}

TEST(HttpExchange, ASinkGetsTheBodyWithItsHeadAndCanStopIt) {
    QByteArray taken;
    std::optional<qint64> announced;
    HttpExchange::Sink keepAll = [&](const QByteArray& piece, const HttpExchange::Head& head) {
        taken += piece;
        announced = head.announcedLength;
        return true;
    };
    const QByteArray body(10000, 'k');
    HttpExchange::Outcome outcome =
        exchangeWith(ServerExchange::inChunks(body, 4, 5), {60s, 60s, smallCap}, std::move(keepAll));
    EXPECT_EQ(outcome.stop, Stop::none);
    EXPECT_EQ(taken, body);
    EXPECT_TRUE(outcome.body.isEmpty()) << "a sink's body is not kept twice";
    EXPECT_EQ(announced, body.size());

    HttpExchange::Sink refuse = [](const QByteArray&, const HttpExchange::Head&) { return false; };
    outcome = exchangeWith(ServerExchange::endless(200, {}, "y", 1), {60s, 60s, smallCap}, std::move(refuse));
    EXPECT_EQ(outcome.stop, Stop::refused);
}
