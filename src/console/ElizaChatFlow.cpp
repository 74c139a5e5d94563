// One ELIZA exchange through the chat model, with the local rules as the fallback.
#include "app/ContentView.h"

#include "console/ConsoleCommands.h"
#include "console/ConsoleHttp.h"
#include "console/OpenAIResponses.h"
#include "platform/NetworkAccess.h"

#include <QNetworkAccessManager>

#include <algorithm>

namespace {

// Removal from the history goes by equal text, so the same constant has to serve for adding the
// line and for taking it away.
const QString waitingLine = QStringLiteral("ELIZA> réflexion en cours...");
// 1,048,576 bytes; a longer answer ends the exchange with Stop::tooLarge.
constexpr qsizetype replyBodyLimit = 1024 * 1024;

// A key that would break the header line (a line feed, a control character) is never sent.
bool fitsInHeader(const QString& key) {
    // Accepts 0x21 to 0x7e, which also rules out blanks and makes the later toLatin1() lossless.
    // An empty key would pass, but runElizaAIExchange() has turned it away by then.
    return std::all_of(key.begin(), key.end(), [](QChar c) { return c.unicode() > 0x20 && c.unicode() < 0x7f; });
}

} // namespace

// The line is taken by value because the coroutine outlives the call that started it.
QCoro::Task<> ContentView::runElizaAIExchange(QString line) {
    const JobTicket ticket = m_jobs.watch();
    const QString key = (co_await openAIAPIKey()).trimmed();
    // The ticket is tested first, after each wait and before the record is touched. Without a key,
    // announceElizaAIRequest() has already given the local answer and returns false, so no request
    // is made.
    if (!ticket.isCurrent() || !announceElizaAIRequest(line, !key.isEmpty()))
        co_return;
    const ElizaChatOutcome outcome = co_await requestElizaReply(line, key);
    if (!ticket.isCurrent())
        co_return;
    if (outcome.succeeded)
        showElizaAIReply(outcome.text);
    else
        showElizaAIFailure(line, outcome.text);
}

bool ContentView::announceElizaAIRequest(const QString& line, bool hasKey) {
    if (!hasKey) {
        appendCLILine(QStringLiteral("ELIZA> Clé OpenAI absente. Fallback local."));
        appendCLILine(QStringLiteral("ELIZA> ") + elizaLocalReply(line));
        return false;
    }
    appendCLILine(waitingLine);
    return true;
}

// Line and key are held by value in the coroutine's frame and stay valid across the wait. Each
// failure becomes an outcome with a text to show, and the caller decides what goes into the
// history.
QCoro::Task<ElizaChatOutcome> ContentView::requestElizaReply(QString line, QString key) {
    // Everything from the record is taken before the wait: the record may be gone when the answer comes.
    const QUrl endpoint(m_platform.layout.openAIResponsesEndpoint);
    // Every failure text passes through displayableError() together with the key, so a new failure
    // path should return through here too.
    const auto fail = [&key](const QString& text) {
        return ElizaChatOutcome{false, OpenAIResponses::displayableError(text, key)};
    };
    if (const std::optional<QString> refusal =
            ConsoleHttp::addressRefusal(endpoint, m_platform.layout.consoleAllowsLoopbackHttp))
        co_return fail(*refusal);
    if (!m_platform.network)
        co_return fail(QStringLiteral("aucun accès réseau."));
    if (!fitsInHeader(key))
        co_return fail(QStringLiteral("clé API invalide."));
    // This copy of the shared pointer keeps the network access alive during the wait, even if the
    // record goes away.
    const std::shared_ptr<NetworkAccess> network = m_platform.network;

    QNetworkRequest request(endpoint);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    request.setRawHeader("Authorization", QByteArrayLiteral("Bearer ") + key.toLatin1());
    // A redirect would carry the Authorization header elsewhere: a 3xx comes back as the answer, an HTTP error.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    const QByteArray payload = OpenAIResponses::encodeRequest(setting(Settings::openAIModel), line);
    const QByteArray method("POST");
    const HttpExchange::Limits limits{m_platform.layout.chatRequestTimeout, m_platform.layout.chatRequestTimeLimit,
                                      replyBodyLimit};
    auto exchange = HttpExchange::run(network->manager(), request, method, payload, limits);
    // From here on only locals and parameters are used; reading a member could touch a destroyed
    // record.
    const HttpExchange::Outcome answer = co_await std::move(exchange);

    // The status decides first: an error status also carries a transport error.
    const QString failure = ConsoleHttp::failureText(answer);
    // Without a status no HTTP answer arrived, so the transport failure is the best explanation,
    // with a general text when there is none.
    if (!answer.status)
        co_return fail(!failure.isEmpty() ? failure : QStringLiteral("Réponse HTTP invalide"));
    // A 401, for example, is described from its status and body and not from the transport error
    // that comes with it.
    if (*answer.status < 200 || *answer.status > 299)
        co_return fail(OpenAIResponses::errorDescription(*answer.status, answer.body));
    if (answer.stop == HttpExchange::Stop::tooLarge)
        co_return fail(QStringLiteral("Réponse IA illisible"));
    // A 200 can still end badly, for instance when the time limit strikes halfway through the
    // body, so a partial answer is not decoded.
    if (!failure.isEmpty())
        co_return fail(failure);
    const OpenAIResponses::DecodedReply decoded = OpenAIResponses::decodeReply(answer.body);
    if (decoded.decodingFailed)
        co_return fail(QStringLiteral("Réponse IA illisible"));
    // The key is taken out before trimming and the empty test, so a reply made of nothing but the
    // key or blanks counts as empty.
    const QString reply = OpenAIResponses::withoutKey(decoded.replyText.value_or(QString()), key).trimmed();
    if (reply.isEmpty())
        co_return fail(QStringLiteral("Réponse IA vide"));
    co_return ElizaChatOutcome{true, reply};
}

void ContentView::showElizaAIReply(const QString& reply) {
    // The waiting line goes first, so the reply stands in its place unless other lines were added
    // meanwhile.
    ConsoleCommands::removeLastLine(m_console, waitingLine);
    appendCLILine(QStringLiteral("ELIZA> ") + reply);
    play(RetroSound::success);
}

void ContentView::showElizaAIFailure(const QString& input, const QString& errorText) {
    ConsoleCommands::removeLastLine(m_console, waitingLine);
    appendCLILine(QStringLiteral("ELIZA> erreur IA, fallback local."));
    // The user still gets an answer to the original input; the error's text follows it.
    appendCLILine(QStringLiteral("ELIZA> ") + elizaLocalReply(input));
    appendCLILine(QStringLiteral("ERR> ") + errorText);
    play(RetroSound::error);
}
