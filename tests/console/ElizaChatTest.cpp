/*
 * Tests the ELIZA chat from the typed line to the shown answer, and the functions beneath it that
 * encode requests, decode replies and take the API key out of text. ChatRecord joins a real record
 * to a local HTTP server: a test sets the server's route, types a line with say, and compares the
 * new history lines, the closing sound and the request heads the server saw. The later tests call
 * OpenAIResponses directly, with no server, and mostly probe which disguised copies of the key
 * withoutKey removes and what it must leave untouched.
 */
#include "app/ContentView.h"
#include "app/OpenAIKeyStore.h"
#include "console/OpenAIResponses.h"
#include "support/LocalHttpServer.h"
#include "support/RecordTestAccess.h"
#include "support/TestPlatform.h"

#include <QTest>

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

namespace {

const QString key = QStringLiteral("sk-test-SECRET-4242");
const QString path = QStringLiteral("/v1/responses");
const QString waiting = QStringLiteral("ELIZA> réflexion en cours...");

// The text with `mark` after each of its characters, or only between them.
QString interleaved(const QString& text, const char16_t* mark, bool afterLast) {
    // With `abc` and a dot this gives `a.b.c.` when afterLast is set and `a.b.c` otherwise. The
    // mark is a zero-terminated string, not one character, so it can hold a surrogate pair or
    // several code points.
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i)
        out += text.at(i) + (afterLast || i + 1 < text.size() ? QString::fromUtf16(mark) : QString());
    return out;
}

// A record in ELIZA mode with the chat model on, talking to a local server.
struct ChatRecord {
    // Members are destroyed in reverse order, so the record goes first, while the platform it was
    // built from and the server it talks to still exist.
    LocalHttpServer server;
    TestPlatform test;
    std::unique_ptr<ContentView> record;

    // Only the stalled server's case waits for a short time limit; the others keep the real one, so a slow
    // machine cannot turn an answer into a time-out.
    explicit ChatRecord(const QString& storedKey = key,
                        std::chrono::milliseconds timeout = std::chrono::milliseconds(20000),
                        std::chrono::milliseconds timeLimit = std::chrono::milliseconds(60000)) {
        test.layout.openAIResponsesEndpoint = server.url(path).toString();
        test.layout.consoleAllowsLoopbackHttp = true;
        test.layout.chatRequestTimeout = timeout;
        test.layout.chatRequestTimeLimit = timeLimit;
        // A null key leaves the store without an entry, while a blank one is stored as it is. The
        // two are different starting points and both are tested.
        if (!storedKey.isNull())
            test.credentials->secrets.insert(OpenAIKeyStore::account(), storedKey);
        record = std::make_unique<ContentView>(test.platform());
        record->setSetting(Settings::useChatGPTForEliza, true);
        record->runCLICommand(QStringLiteral("eliza"));
        // Entering the mode plays a blip. It has to go, because say takes the first sound it finds
        // as the end of the exchange.
        test.sound->played.clear();
    }
    const QStringList& history() const { return record->console().cliHistory; }
    // Types the line and waits for the exchange's closing sound.
    QStringList say(const QString& line) {
        // Call this with no sound recorded yet, or the wait ends at once. The result of waitUntil
        // is not checked here: if no sound comes, the caller's comparison of the lines fails
        // instead.
        const qsizetype before = history().size();
        record->setCliInput(line);
        record->submitCLIInput();
        waitUntil([this] { return !test.sound->played.isEmpty(); });
        return history().mid(before);
    }
    // Also in another letter case or split by white space.
    static bool holdsKey(QString text) {
        // White space and control characters go first, so a key broken over two lines is joined
        // again before the search. The text is taken by value because it is changed here.
        text.removeIf([](QChar c) { return c.isSpace() || c.category() == QChar::Other_Control; });
        return text.contains(key, Qt::CaseInsensitive);
    }
    void expectKeyNowhere() const {
        for (const QString& line : history())
            EXPECT_FALSE(holdsKey(line)) << line.toStdString();
        for (const QString& line : record->systemLogs())
            EXPECT_FALSE(holdsKey(line)) << line.toStdString();
        for (const MissionEvent& event : record->missionEvents())
            EXPECT_FALSE(holdsKey(event.title + event.detail));
    }
};

// The four lines a failed exchange leaves, in order: the echo, the notice, the local answer and
// the error. The waiting line is not among them, so comparing with this list also proves that it
// was removed.
QStringList failureLines(const QString& line, const QString& localReply, const QString& error) {
    return {QStringLiteral("> ") + line, QStringLiteral("ELIZA> erreur IA, fallback local."),
            QStringLiteral("ELIZA> ") + localReply, QStringLiteral("ERR> ") + error};
}

} // namespace

TEST(ElizaChat, ReplyReplacesTheWaitingLineAndTheRequestCarriesTheKeyOnlyInItsHeader) {
    ChatRecord chat;
    chat.server.route(path, ServerExchange::respond(200, R"({"output_text":"  Bonjour, humain.  "})",
                                                    "Content-Type: application/json\r\n"));
    EXPECT_EQ(chat.say(QStringLiteral("  salut toi ")),
              QStringList({QStringLiteral("> salut toi"), QStringLiteral("ELIZA> Bonjour, humain.")}));
    EXPECT_EQ(chat.test.sound->played, QList<RetroSound>{RetroSound::success});
    ASSERT_EQ(chat.server.heads.size(), 1);
    const QByteArray head = chat.server.heads.first();
    EXPECT_TRUE(head.startsWith("POST /v1/responses ")) << head.toStdString();
    EXPECT_TRUE(head.contains("Authorization: Bearer " + key.toLatin1() + "\r\n"));
    // Header names may come in either letter case, hence the lowered copy.
    EXPECT_TRUE(head.toLower().contains("content-type: application/json"));
    chat.expectKeyNowhere();
}

TEST(ElizaChat, EveryFailureFallsBackLocallyWithOneSafeErrorLine) {
    // A JSON message holding the key, an escaped line feed and more than 200 characters.
    const QByteArray longMessage =
        "Incorrect API key provided: " + key.toUtf8() + "\\nline two " + QByteArray(300, 'x');
    // Each error text follows from its body. Without the key the 401 message keeps the space
    // before its full stop. In the long one the line feed folds into the space before it; the text
    // up to the x's is then 37 characters, so the cut at 200 leaves 163 of them. In the empty
    // reply the three spaces still count as output_text, so the `x` in output is not used, and
    // trimming then leaves nothing to show.
    const struct {
        const char* name;
        ServerExchange exchange;
        QString error;
    } cases[] = {
        {"401 with the key echoed in error.message",
         ServerExchange::respond(401, R"({"error":{"message":"Incorrect API key provided: )" + key.toUtf8() +
                                          R"(. Check it.","type":"invalid_request_error"}})"),
         QStringLiteral("Incorrect API key provided: . Check it.")},
        {"500 with an HTML body", ServerExchange::respond(500, "<html><body>oops " + key.toUtf8() + "</body></html>"),
         QStringLiteral("HTTP 500")},
        {"a long message on several lines",
         ServerExchange::respond(400, R"({"error":{"message":")" + longMessage + R"("}})"),
         (QStringLiteral("Incorrect API key provided: line two ") + QString(300, QLatin1Char('x'))).left(200)},
        {"a redirect", ServerExchange::respond(307, "", "Location: /elsewhere\r\n"), QStringLiteral("HTTP 307")},
        {"an empty reply",
         ServerExchange::respond(200,
                                 R"({"output_text":"   ","output":[{"content":[{"type":"output_text","text":"x"}]}]})"),
         QStringLiteral("Réponse IA vide")},
        {"a body that is no response", ServerExchange::respond(200, R"({"output":[{"content":[{"text":"no type"}]}]})"),
         QStringLiteral("Réponse IA illisible")},
        {"a stalled server", ServerExchange::stall(), QStringLiteral("le serveur ne répond plus (délai dépassé).")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The stalled exchange is the one recognised by having no chunks. It alone gets the 300 ms
        // timeout, since it has to run into it.
        const bool stalls = c.exchange.chunks.isEmpty();
        ChatRecord chat(key, std::chrono::milliseconds(stalls ? 300 : 20000));
        chat.server.route(path, c.exchange);
        // Would answer with a good reply if the redirect were followed, so following it would show
        // in the history as well as in the number of requests.
        chat.server.route(QStringLiteral("/elsewhere"), ServerExchange::respond(200, R"({"output_text":"moved"})"));
        EXPECT_EQ(chat.say(QStringLiteral("bonjour")),
                  failureLines(QStringLiteral("bonjour"), QStringLiteral("Peux-tu développer un peu plus ?"), c.error));
        EXPECT_EQ(chat.test.sound->played, QList<RetroSound>{RetroSound::error});
        EXPECT_EQ(chat.server.heads.size(), 1); // a redirect is not followed
        EXPECT_FALSE(chat.history().contains(waiting));
        chat.expectKeyNowhere();
    }
}

TEST(ElizaChat, AMissingOrBlankKeySendsNothing) {
    for (const QString& stored : {QString(), QStringLiteral("   \n")}) {
        ChatRecord chat(stored);
        chat.record->setCliInput(QStringLiteral("je suis triste"));
        chat.record->submitCLIInput();
        // This path plays no sound, so say would wait in vain; the growing history marks the end
        // instead.
        ASSERT_TRUE(waitUntil([&] { return chat.history().size() >= 5; }));
        EXPECT_EQ(chat.history().mid(chat.history().size() - 2),
                  QStringList({QStringLiteral("ELIZA> Clé OpenAI absente. Fallback local."),
                               QStringLiteral("ELIZA> Pourquoi te sens-tu ainsi aujourd'hui ?")}));
        EXPECT_EQ(chat.test.network->requestsMade(), 0);
        EXPECT_TRUE(chat.server.heads.isEmpty());
        EXPECT_TRUE(chat.test.sound->played.isEmpty());
    }
}

TEST(ElizaChat, PlainHttpToAnotherHostIsRefusedBeforeAnythingLeaves) {
    ChatRecord chat;
    // The constructor has already built a record that may use loopback http. It is replaced after
    // the layout changes, and the setting and the mode are then set again, as they were made on
    // the old record. The stored key stays, so a missing key cannot be what stops the request.
    chat.record.reset();
    chat.test.layout.consoleAllowsLoopbackHttp = false; // a loopback http address without the test's leave
    chat.record = std::make_unique<ContentView>(chat.test.platform());
    chat.record->setSetting(Settings::useChatGPTForEliza, true);
    chat.record->runCLICommand(QStringLiteral("eliza"));
    chat.test.sound->played.clear();
    const QStringList lines = chat.say(QStringLiteral("bonjour"));
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_EQ(lines.last(), QStringLiteral("ERR> le service doit être joint en https."));
    EXPECT_TRUE(chat.server.heads.isEmpty());
}

TEST(ElizaChat, AnAnswerThatNeverEndsIsCutAndFallsBackLocally) {
    // JSON allows spaces before a value, so such a body is merely unfinished however much of it
    // arrives, and only a limit on the reader's side can end it.
    const QByteArray piece(16 * 1024, ' ');
    // A body without end is cut by the body cap, so it keeps the real time limit: a loaded machine must not reach
    // the deadline first. Only the drip, which never reaches the cap, waits for a short one.
    const struct {
        const char* name;
        ServerExchange exchange;
        std::chrono::milliseconds timeLimit;
        QString error;
    } cases[] = {
        {"a body without end", ServerExchange::endless(200, {}, piece, 1), std::chrono::milliseconds(60000),
         QStringLiteral("Réponse IA illisible")},
        {"an error body without end", ServerExchange::endless(500, {}, piece, 1), std::chrono::milliseconds(60000),
         QStringLiteral("HTTP 500")},
        {"a drip", ServerExchange::endless(200, {}, " ", 20), std::chrono::milliseconds(400),
         QStringLiteral("le serveur ne répond plus (délai dépassé).")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The request timeout stays at 20 s in each case, so the drip can be cut after 400 ms only
        // by the limit on the whole request.
        ChatRecord chat(key, std::chrono::milliseconds(20000), c.timeLimit);
        chat.server.route(path, c.exchange);
        EXPECT_EQ(chat.say(QStringLiteral("bonjour")),
                  failureLines(QStringLiteral("bonjour"), QStringLiteral("Peux-tu développer un peu plus ?"), c.error));
    }
}

TEST(ElizaChat, TheKeyIsRemovedFromTheReplyInAnyCaseAndAcrossLineBreaksOrMarks) {
    const QString upper = key.toUpper();
    const QString split = key.left(7) + QStringLiteral("\r\n") + key.mid(7);
    // Only the key goes: `as sent` keeps the spaces on both sides of it, and the ends of the reply
    // are trimmed afterwards. In `halves around a copy` the text is `sk-te`, the whole key, then
    // `st-SECRET-4242`; taking out the middle joins the halves into a new copy, which must go too.
    const struct {
        const char* name;
        QString reply;
        QString shown;
    } cases[] = {
        {"as sent", QStringLiteral("ta clé est ") + key + QStringLiteral(" voilà"),
         QStringLiteral("ta clé est  voilà")},
        {"upper-cased", QStringLiteral("clé ") + upper, QStringLiteral("clé")},
        {"split by a line break", QStringLiteral("clé ") + split + QStringLiteral(" fin"), QStringLiteral("clé  fin")},
        {"halves around a copy", key.left(5) + key + key.mid(5) + QStringLiteral(" ok"), QStringLiteral("ok")},
        {"a variation selector after each character", QStringLiteral("clé ") + interleaved(key, u"\uFE0F", true),
         QStringLiteral("clé")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ChatRecord chat;
        // Built by the JSON library so that the line break inside the split key is escaped
        // properly; a raw one would make the body invalid.
        const nlohmann::json body = {{"output_text", c.reply.toStdString()}};
        chat.server.route(path, ServerExchange::respond(200, QByteArray::fromStdString(body.dump())));
        const QStringList lines = chat.say(QStringLiteral("quelle est ma clé ?"));
        ASSERT_EQ(lines.size(), 2);
        EXPECT_EQ(lines[1], QStringLiteral("ELIZA> ") + c.shown);
        chat.expectKeyNowhere();
    }
}

TEST(OpenAIResponses, RequestBodyIsCompactWithItsFieldsInOrder) {
    // The comparison is byte for byte, so field order, missing spaces and accents kept as UTF-8
    // all count. The quotes in the user's line must come out escaped.
    EXPECT_EQ(OpenAIResponses::encodeRequest(QStringLiteral("gpt-4o-mini"), QStringLiteral("salut \"toi\"")),
              QByteArray(R"({"model":"gpt-4o-mini","input":[{"role":"system","content":"Tu joues ELIZA en français: )"
                         R"(concis, empathique, style terminal rétro.\nRéponds en 1 à 3 phrases maximum."},)"
                         R"({"role":"user","content":"salut \"toi\""}]})"));
    EXPECT_EQ(OpenAIResponses::systemInstruction().size(), 103);
}

TEST(OpenAIResponses, ReplyTextComesFromOutputTextOrTheFirstTextItem) {
    // Having no reply and failing to decode are separate results. An empty output_text falls
    // through to the output list, where refusals, empty texts and items without content are passed
    // over. A body with neither field is valid but gives no reply. A wrong type, a content item
    // without its type, a top level that is no object, or text that is not JSON counts as a
    // failure.
    const struct {
        const char* body;
        std::optional<QString> reply;
        bool failed;
    } cases[] = {
        {R"({"output_text":"a","output":[{"content":[{"type":"output_text","text":"b"}]}]})", QStringLiteral("a"),
         false},
        {R"({"output_text":"","output":[{"content":[{"type":"refusal","text":"no"},{"type":"output_text","text":""},)"
         R"({"type":"output_text","text":"c"}]}]})",
         QStringLiteral("c"), false},
        {R"({"output":[{},{"content":null},{"content":[{"type":"output_text","text":"d"}]}],"id":"x"})",
         QStringLiteral("d"), false},
        {R"({"id":"x"})", std::nullopt, false},
        {R"({"output_text":5})", std::nullopt, true},
        {R"({"output":[{"content":[{"text":"missing type"}]}]})", std::nullopt, true},
        {R"([1,2])", std::nullopt, true},
        {"not json", std::nullopt, true},
    };
    for (const auto& c : cases) {
        const OpenAIResponses::DecodedReply decoded = OpenAIResponses::decodeReply(QByteArray(c.body));
        EXPECT_EQ(decoded.replyText, c.reply) << c.body;
        EXPECT_EQ(decoded.decodingFailed, c.failed) << c.body;
    }
}

// Each shape shows as the key itself; only the copy goes, what surrounds it stays as it came.
TEST(OpenAIResponses, TheKeyIsFoundThroughInvisibleCharactersAndLookAlikes) {
    QString fullwidth;
    // The shift fits printable ASCII except the space: `s` is U+0073 and becomes U+FF53. The key
    // holds no space, so each character has a fullwidth form.
    for (const QChar c : key)
        fullwidth += QChar(c.unicode() + 0xFEE0); // the fullwidth forms of ASCII
    QString mixed;
    const char16_t* between[] = {u"\u034F", u"\u200B", u"\uFE0F", u"\u00A0", u"\u2060\u034F"};
    // Even positions take the fullwidth character and odd ones the upper-case ASCII one, with the
    // five separators used in turn. The copy therefore starts with a fullwidth `s`, U+034F, `K`
    // and U+200B, and is found only if width, case and invisible characters are all ignored
    // together.
    for (qsizetype i = 0; i < key.size(); ++i) {
        mixed += i % 2 == 0 ? fullwidth.at(i) : key.at(i).toUpper();
        if (i + 1 < key.size())
            mixed += QString::fromUtf16(between[i % 5]);
    }
    const struct {
        const char* name;
        QString copy;
    } cases[] = {
        {"plain", key},
        {"a grapheme joiner after each character", interleaved(key, u"\u034F", true)},
        {"a variation selector after each character", interleaved(key, u"\uFE0F", true)},
        {"a zero-width space between the characters", interleaved(key, u"\u200B", false)},
        {"an acute accent after each character", interleaved(key, u"\u0301", true)},
        {"an ideographic space between the characters", interleaved(key, u"\u3000", false)},
        {"fullwidth", fullwidth},
        {"fullwidth, upper case and invisible characters mixed", mixed},
    };
    // A ligature, fullwidth letters and a combining accent would all change if the text were
    // normalised. They must come back as they were, so the search may fold characters but the
    // result has to be cut from the original text.
    const QString around = QStringLiteral("\uFB01n ｆｕｌｌ x\u0301 ");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(OpenAIResponses::withoutKey(around + c.copy + QStringLiteral(" \u00E9"), key),
                  around + QStringLiteral(" \u00E9"));
        // Where a mark also follows the last character, it has to go with the copy, or the result
        // would not be empty.
        EXPECT_EQ(OpenAIResponses::withoutKey(c.copy, key), QString());
    }
    // One character short of the key is not the key.
    const QString nearMiss = around + interleaved(key.chopped(1), u"\uFE0F", true);
    EXPECT_EQ(OpenAIResponses::withoutKey(nearMiss, key), nearMiss);
}

// Characters that draw as nothing although they are letters, symbols or unassigned: the Hangul fillers, the Braille
// blank and the rest of the default-ignorable code points.
TEST(OpenAIResponses, TheKeyIsFoundThroughCharactersThatDrawAsNothing) {
    // The five code points above U+FFFF take two UTF-16 units each, so a scrub that looks at
    // single units would not recognise them.
    const struct {
        const char* name;
        const char16_t* between;
    } cases[] = {
        {"Hangul choseong filler", u"\u115F"},
        {"Hangul jungseong filler", u"\u1160"},
        {"Hangul filler", u"\u3164"},
        {"halfwidth Hangul filler", u"\uFFA0"},
        {"Braille blank", u"\u2800"},
        {"soft hyphen", u"\u00AD"},
        {"Arabic letter mark", u"\u061C"},
        {"Khmer inherent vowel", u"\u17B4"},
        {"Mongolian vowel separator", u"\u180E"},
        {"unassigned in the invisible operators", u"\u2065"},
        {"unassigned before the specials", u"\uFFF0"},
        {"shorthand format overlap", u"\U0001BCA0"},
        {"musical symbol begin beam", u"\U0001D173"},
        {"tag letter", u"\U000E0041"},
        {"variation selector 17", u"\U000E0100"},
        {"unassigned at the end of the tags block", u"\U000E0FFF"},
        {"fillers and blanks mixed", u"\u3164\u2800\uFFA0\u00AD\u200B"},
    };
    // Neighbours of the fillers and of the Braille blank that do draw something: a Hangul letter
    // and a one-dot Braille pattern. They must survive, so whole blocks cannot be treated as
    // invisible.
    const QString around = QStringLiteral("\u3131 \u2801 ");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString copy = interleaved(key, c.between, false);
        EXPECT_EQ(OpenAIResponses::withoutKey(around + copy + QStringLiteral(" fin"), key),
                  around + QStringLiteral(" fin"));
        // The invisible characters go only as part of a copy; around an incomplete key they stay
        // where they are.
        const QString nearMiss = around + interleaved(key.chopped(1), c.between, true);
        EXPECT_EQ(OpenAIResponses::withoutKey(nearMiss, key), nearMiss);
    }
}

// A copy nested in copies of itself: each removal joins the halves around it into the next copy. At a mebibyte, a
// scrub that rescans the text after each removal takes minutes.
TEST(OpenAIResponses, NestedCopiesGoInOneScrub) {
    // The first half is 8 units long. The second is 11 characters with 10 separators and a closing
    // accent, 22 units, so the depth is 1048576 / 30 = 34952. Only the innermost pair forms a key
    // at the start; each removal brings the next pair together, until `début ` and ` fin` meet
    // with their two spaces.
    const QString first = key.left(8);
    const QString second = interleaved(key.mid(8), u"\u200B", false) + QStringLiteral("\u0301");
    const qsizetype depth = 1024 * 1024 / (first.size() + second.size());
    const QString nested = first.repeated(depth) + second.repeated(depth);
    EXPECT_EQ(OpenAIResponses::withoutKey(QStringLiteral("début ") + nested + QStringLiteral(" fin"), key),
              QStringLiteral("début  fin"));
    // An unmatched half stays, wherever the matched ones sit.
    EXPECT_EQ(OpenAIResponses::withoutKey(first + nested + QStringLiteral(" fin"), key),
              first + QStringLiteral(" fin"));
    EXPECT_EQ(OpenAIResponses::withoutKey(nested + second, key), second);
    const QString fullwidthFirst = QString(first).replace(QLatin1Char('S'), QChar(0xFF33));
    EXPECT_EQ(OpenAIResponses::withoutKey(fullwidthFirst.repeated(3) + key + second.repeated(3), key), QString());
}

TEST(OpenAIResponses, ErrorTextsAreOneLineWithoutTheKeyAndCapped) {
    EXPECT_EQ(OpenAIResponses::errorDescription(401, R"({"error":{"message":"bad key"}})"), QStringLiteral("bad key"));
    EXPECT_EQ(OpenAIResponses::errorDescription(401, "\xff\xfe"), QStringLiteral("HTTP 401"));
    // Here `error` is a string where an object with a message is expected, so the text falls back
    // to the status, as it does for bytes that are not JSON.
    EXPECT_EQ(OpenAIResponses::errorDescription(502, R"({"error":"flat"})"), QStringLiteral("HTTP 502"));
    EXPECT_EQ(OpenAIResponses::displayableError(QStringLiteral("a\r\nb\tc\u2028d"), QString()),
              QStringLiteral("a b c d"));
    // A removal that joins two halves into the key again removes that too; so does any letter case or a line
    // break inside the key.
    EXPECT_EQ(OpenAIResponses::displayableError(QStringLiteral("x KEKEYY y"), QStringLiteral("KEY")),
              QStringLiteral("x y"));
    EXPECT_EQ(OpenAIResponses::displayableError(QStringLiteral("x k\nE\u2028y y"), QStringLiteral("KEY")),
              QStringLiteral("x y"));
    EXPECT_EQ(OpenAIResponses::displayableError(QString(500, QLatin1Char('z')), QString()).size(), 200);
}
