/*
 * Runs real exchanges against a local server that plays back prepared answers, and checks what
 * each one reports. A case goes through exchangeWith, which starts one GET on the shared route and
 * blocks until the outcome is there. In the outcome, stop names the bound or the sink that ended
 * the exchange, while error tells whether the answer failed, so a failed answer can still have
 * Stop::none. Limits are written in the order idle time, time for the whole exchange, and cap on
 * the body.
 */
#include "platform/HttpExchange.h"
#include "support/LocalHttpServer.h"
#include "support/LoopbackNetworkAccess.h"

#include <QCoroTask>

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using Stop = HttpExchange::Stop;

namespace {

const QString route = QStringLiteral("/r");
// 65536 bytes. A body of exactly this size must still be kept, so the cap is the last size
// allowed, not the first refused.
constexpr qint64 smallCap = 64 * 1024;
// What one read of the connection may bring past the cap before the exchange stops reading it.
constexpr qint64 oneReadAtMost = 1024 * 1024;

// waitFor runs an event loop until the coroutine has finished, so sockets of this thread are still
// served while the test blocks. That also keeps the local network, request and method alive for as
// long as the exchange runs.
HttpExchange::Outcome exchangeWith(LocalHttpServer& server, HttpExchange::Limits limits, HttpExchange::Sink sink = {},
                                   const QByteArray& acceptedEncoding = {}) {
    LoopbackNetworkAccess network;
    QNetworkRequest request(server.url(route));
    // An empty value leaves the header unset rather than sending it empty. The difference matters:
    // without it Qt asks for compressed bodies and unpacks them itself, but once a caller sets the
    // header Qt hands the body over as it was sent.
    if (!acceptedEncoding.isEmpty())
        request.setRawHeader("Accept-Encoding", acceptedEncoding);
    const QByteArray method("GET");
    return QCoro::waitFor(HttpExchange::run(network.manager(), request, method, {}, limits, std::move(sink)));
}

// Starts a new server for this one exchange, so no case sees the routes or connections of another.
// Tests that need two routes or an accepted encoding call the other overload with their own
// server.
HttpExchange::Outcome exchangeWith(const ServerExchange& exchange, HttpExchange::Limits limits,
                                   HttpExchange::Sink sink = {}) {
    LocalHttpServer server;
    server.route(route, exchange);
    return exchangeWith(server, limits, std::move(sink));
}

// A whole answer of this status, these header lines and this body as they are on the wire.
ServerExchange onTheWire(const QByteArray& status, const QByteArray& headers, const QByteArray& body) {
    // The header text goes in unchanged, so each line in it must bring its own line ending, and
    // empty text adds no line. The close is announced because an answer with neither length nor
    // chunks ends only when the connection does.
    return ServerExchange::raw("HTTP/1.1 " + status + "\r\n" + headers + "Connection: close\r\n\r\n" + body);
}

} // namespace

// Each answer would go on forever, and one bound is tight while the others are far off, so the
// expected stop shows which bound worked.
TEST(HttpExchange, EveryBoundEndsAnExchangeThatWouldNotEnd) {
    // Sixteen pieces make 65536 bytes and fill smallCap exactly; the next one goes past it. The
    // chunked case relies on this size too: its chunk header says 1000 in hexadecimal, which is
    // 4096.
    const QByteArray piece(4096, 'x');
    const struct {
        const char* name;
        ServerExchange exchange;
        HttpExchange::Limits limits;
        Stop stop;
        // Empty where the head never ends, since a status counts only once the whole head has been
        // read.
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
        // A stopped exchange must carry an error as well, so that a caller who looks at the error
        // alone does not take a cut body for a whole one.
        EXPECT_NE(outcome.error, QNetworkReply::NoError);
        // The count may pass the cap by what one read brings, here up to 65536 + 1048576 = 1114112
        // bytes. The case with the 64 MiB cap is held to the same figure, which shows that its
        // announced 10 bytes stopped it and not its cap.
        EXPECT_LE(outcome.bytesReceived, smallCap + oneReadAtMost);
        EXPECT_LE(outcome.body.size(), smallCap);
    }
}

TEST(HttpExchange, AWholeAnswerWithinItsBoundsIsKeptWhole) {
    const QByteArray body(smallCap, 'b');
    // With no announced length the size cannot be judged from the head, so the cap has to be
    // applied to the bytes as they arrive and still let the last one in.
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

// Silence ends as a plain network error with Stop::none, unlike the deadline for the whole
// exchange, which gives Stop::timedOut. Code that wants to notice an idle server must therefore
// look at the error.
TEST(HttpExchange, ASilentServerEndsAtTheIdleDeadline) {
    const HttpExchange::Outcome outcome = exchangeWith(ServerExchange::stall(), {200ms, 60s, smallCap});
    EXPECT_EQ(outcome.stop, Stop::none);
    EXPECT_EQ(outcome.status, std::nullopt);
    EXPECT_NE(outcome.error, QNetworkReply::NoError);
}

TEST(HttpExchange, ASinkGetsTheBodyWithItsHeadAndCanStopIt) {
    QByteArray taken;
    std::optional<qint64> announced;
    // The captured locals stay valid because exchangeWith returns only after the exchange is over.
    // Returning true asks for the next piece.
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
    // Seen from inside the sink, so the head is already known while the body is being delivered.
    EXPECT_EQ(announced, body.size());

    HttpExchange::Sink refuse = [](const QByteArray&, const HttpExchange::Head&) { return false; };
    // The body has no end and its pieces are one byte long, so the first refusal comes long before
    // the cap or a deadline could stop it.
    outcome = exchangeWith(ServerExchange::endless(200, {}, "y", 1), {60s, 60s, smallCap}, std::move(refuse));
    EXPECT_EQ(outcome.stop, Stop::refused);
}

// Two kinds of disagreement are told apart. A body that ends early or breaks its chunk framing
// counts as a connection closed too soon; a length that is contradictory or not a number is a
// protocol failure, even when bytes did arrive. In both the status is kept and no bound is blamed.
TEST(HttpExchange, ABodyThatDisagreesWithItsHeadIsATransportError) {
    // Chunks decide where the body ends, and the length says how much they should have brought.
    // Each answer built on this has one well-formed data chunk of 5 bytes, so it falls short of
    // the 10 announced.
    const QByteArray chunkedOfTen = "Content-Length: 10\r\nTransfer-Encoding: chunked\r\n";
    const struct {
        const char* name;
        ServerExchange answer;
        QNetworkReply::NetworkError error;
    } cases[] = {
        {"a length longer than the body, then a close", onTheWire("200 OK", "Content-Length: 100\r\n", "hello"),
         QNetworkReply::RemoteHostClosedError},
        {"chunks that end short of the length", onTheWire("200 OK", chunkedOfTen, "5\r\nhello\r\n0\r\n\r\n"),
         QNetworkReply::RemoteHostClosedError},
        {"a malformed chunk size", onTheWire("200 OK", chunkedOfTen, "5\r\nhello\r\nzz\r\nworld\r\n0\r\n\r\n"),
         QNetworkReply::RemoteHostClosedError},
        {"an overflowing chunk size",
         onTheWire("200 OK", chunkedOfTen, "5\r\nhello\r\nFFFFFFFFFFFFFFFFFFFF\r\nworld\r\n0\r\n\r\n"),
         QNetworkReply::RemoteHostClosedError},
        {"chunks closed before the last one", onTheWire("200 OK", chunkedOfTen, "5\r\nhello\r\n"),
         QNetworkReply::RemoteHostClosedError},
        {"two different lengths", onTheWire("200 OK", "Content-Length: 5\r\nContent-Length: 10\r\n", "helloworld"),
         QNetworkReply::ProtocolFailure},
        {"two different lengths in one field", onTheWire("200 OK", "Content-Length: 5, 10\r\n", "helloworld"),
         QNetworkReply::ProtocolFailure},
        {"a length that is no number", onTheWire("200 OK", "Content-Length: 5x\r\n", "hello"),
         QNetworkReply::ProtocolFailure},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const HttpExchange::Outcome outcome = exchangeWith(c.answer, {60s, 60s, smallCap});
        EXPECT_EQ(outcome.status, 200);
        EXPECT_EQ(outcome.stop, Stop::none);
        EXPECT_EQ(outcome.error, c.error);
        EXPECT_FALSE(outcome.errorString.isEmpty());
    }
}

TEST(HttpExchange, ABodyThatAgreesWithItsHeadIsWhole) {
    const struct {
        const char* name;
        ServerExchange answer;
        QByteArray body;
        // What the head said, not what arrived: empty without a length field, 5 when the same
        // length is given twice, and 100 for the 204, whose missing body is no error because that
        // status has no content. In the chunked case the note after the size is skipped, and 5 + 5
        // bytes make "helloworld".
        std::optional<qint64> announced;
    } cases[] = {
        {"its length", onTheWire("200 OK", "Content-Length: 5\r\n", "hello"), "hello", 5},
        {"the same length twice", onTheWire("200 OK", "Content-Length: 5\r\nContent-Length: 5\r\n", "hello"), "hello",
         5},
        {"chunks to the last one",
         onTheWire("200 OK", "Transfer-Encoding: chunked\r\n", "5;note=1\r\nhello\r\n5\r\nworld\r\n0\r\n\r\n"),
         "helloworld", std::nullopt},
        {"no length, the close ends it", onTheWire("200 OK", {}, "hello"), "hello", std::nullopt},
        {"a length on an answer with no content", onTheWire("204 No Content", "Content-Length: 100\r\n", {}), {}, 100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const HttpExchange::Outcome outcome = exchangeWith(c.answer, {60s, 60s, smallCap});
        EXPECT_EQ(outcome.stop, Stop::none);
        EXPECT_EQ(outcome.error, QNetworkReply::NoError) << outcome.errorString.toStdString();
        EXPECT_EQ(outcome.body, c.body);
        EXPECT_EQ(outcome.announcedLength, c.announced);
    }

    // A redirect's own page and length are not the final answer's.
    LocalHttpServer server;
    // This page has 21 bytes and the final body 5, so a length carried over from the redirect
    // would make the final answer look cut.
    const QByteArray page = "<html>ailleurs</html>";
    server.route(route, onTheWire("302 Found",
                                  "Location: " + server.url(QStringLiteral("/b")).toEncoded() +
                                      "\r\nContent-Length: " + QByteArray::number(page.size()) + "\r\n",
                                  page));
    server.route(QStringLiteral("/b"), onTheWire("200 OK", "Content-Length: 5\r\n", "hello"));
    const HttpExchange::Outcome redirected = exchangeWith(server, {60s, 60s, smallCap});
    EXPECT_EQ(redirected.status, 200);
    EXPECT_EQ(redirected.error, QNetworkReply::NoError);
    EXPECT_EQ(redirected.body, "hello");
}

TEST(HttpExchange, ARequestForTheBodyAsSentGetsNoOtherEncoding) {
    // qCompress puts a four-byte length before the stream, which HTTP does not have, so it is
    // dropped.
    const QByteArray hello = qCompress("hello").mid(4); // a zlib stream, HTTP's "deflate"
    // Left open at the end: each case adds the encoding names and the line ending.
    const QByteArray deflateOf = "Content-Length: " + QByteArray::number(hello.size()) + "\r\nContent-Encoding: ";
    // Encoding names are compared without regard to case, and one encoding besides identity is
    // enough to refuse the body. The cut stream is both short and encoded, and the encoding
    // decides the error: ProtocolFailure, not RemoteHostClosedError.
    const struct {
        const char* name;
        ServerExchange answer;
        QNetworkReply::NetworkError error;
        QByteArray body;
    } cases[] = {
        {"no encoding", onTheWire("200 OK", "Content-Length: 5\r\n", "hello"), QNetworkReply::NoError, "hello"},
        {"the identity encoding", onTheWire("200 OK", "Content-Length: 5\r\nContent-Encoding: Identity\r\n", "hello"),
         QNetworkReply::NoError, "hello"},
        {"deflate", onTheWire("200 OK", deflateOf + "deflate\r\n", hello), QNetworkReply::ProtocolFailure, {}},
        {"deflate after identity",
         onTheWire("200 OK", deflateOf + "identity, deflate\r\n", hello),
         QNetworkReply::ProtocolFailure,
         {}},
        {"deflate, cut",
         onTheWire("200 OK", deflateOf + "deflate\r\n", hello.left(6)),
         QNetworkReply::ProtocolFailure,
         {}},
        {"deflate without a length",
         onTheWire("200 OK", "Content-Encoding: deflate\r\n", hello),
         QNetworkReply::ProtocolFailure,
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LocalHttpServer server;
        server.route(route, c.answer);
        // Asking for identity is what makes an encoded answer an error here, since Qt then leaves
        // the body packed.
        const HttpExchange::Outcome outcome = exchangeWith(server, {60s, 60s, smallCap}, {}, "identity");
        EXPECT_EQ(outcome.status, 200);
        EXPECT_EQ(outcome.error, c.error) << outcome.errorString.toStdString();
        EXPECT_EQ(outcome.body, c.body) << "the body as sent, or none of it";
    }
}

// Qt undoes chunked framing and nothing else: a body in another transfer coding is never the body, whatever the
// request accepted.
TEST(HttpExchange, NoTransferCodingButChunkedIsTaken) {
    const QByteArray hello = qCompress("hello").mid(4);
    // Chunk sizes are hexadecimal, so a stream of 13 bytes is announced as "d".
    const QByteArray inOneChunk = QByteArray::number(hello.size(), 16) + "\r\n" + hello + "\r\n0\r\n\r\n";
    // The framing of every answer is correct, so a refusal can come only from the coding. Names
    // spread over two fields count like one list.
    const struct {
        const char* name;
        ServerExchange answer;
        QNetworkReply::NetworkError error;
        QByteArray body;
    } cases[] = {
        {"chunked", onTheWire("200 OK", "Transfer-Encoding: Chunked\r\n", "5\r\nhello\r\n0\r\n\r\n"),
         QNetworkReply::NoError, "hello"},
        {"deflate, chunked",
         onTheWire("200 OK", "Transfer-Encoding: deflate, chunked\r\n", inOneChunk),
         QNetworkReply::ProtocolFailure,
         {}},
        {"deflate and chunked in two fields",
         onTheWire("200 OK", "Transfer-Encoding: deflate\r\nTransfer-Encoding: chunked\r\n", inOneChunk),
         QNetworkReply::ProtocolFailure,
         {}},
        {"deflate alone, ended by the close",
         onTheWire("200 OK", "Transfer-Encoding: deflate\r\n", hello),
         QNetworkReply::ProtocolFailure,
         {}},
    };
    // Run once with Qt's own Accept-Encoding and once with the caller's, because that header
    // concerns content encodings and must not change the verdict on transfer codings.
    for (const QByteArray& accepted : {QByteArray(), QByteArray("identity")}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " / accepted: " + accepted.toStdString());
            LocalHttpServer server;
            server.route(route, c.answer);
            const HttpExchange::Outcome outcome = exchangeWith(server, {60s, 60s, smallCap}, {}, accepted);
            EXPECT_EQ(outcome.status, 200);
            EXPECT_EQ(outcome.error, c.error) << outcome.errorString.toStdString();
            EXPECT_EQ(outcome.body, c.body) << "the body as sent, or none of it";
        }
    }
}
