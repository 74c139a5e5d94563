// The connectivity ping: one timed fetch of the captive-portal page.
#include "app/ContentView.h"

#include "console/ConsoleHttp.h"
#include "platform/NetworkAccess.h"

#include <QElapsedTimer>
#include <QNetworkAccessManager>

QCoro::Task<> ContentView::runPing() {
    appendCLILine(QStringLiteral("PING: test connectivité..."));
    play(RetroSound::blip);
    const JobTicket ticket = m_jobs.watch();
    const QUrl page(m_platform.layout.captivePortalPage);
    if (const std::optional<QString> refusal =
            ConsoleHttp::addressRefusal(page, m_platform.layout.consoleAllowsLoopbackHttp)) {
        appendCLILine(QStringLiteral("PING FAIL: ") + *refusal);
        play(RetroSound::error);
        co_return;
    }
    if (!m_platform.network) {
        appendCLILine(QStringLiteral("PING FAIL: aucun accès réseau."));
        play(RetroSound::error);
        co_return;
    }
    const std::shared_ptr<NetworkAccess> network = m_platform.network;
    QNetworkRequest request(page);

    QElapsedTimer clock;
    clock.start();
    const QByteArray method("GET");
    const QByteArray noPayload;
    // The body is not read: its first byte ends the exchange.
    const HttpExchange::Limits limits{m_platform.layout.pingTimeout, m_platform.layout.pingTimeLimit, 0};
    auto exchange = HttpExchange::run(network->manager(), request, method, noPayload, limits);
    const HttpExchange::Outcome answer = co_await std::move(exchange);
    const double elapsedMs = double(clock.nsecsElapsed()) / 1e6;
    if (!ticket.isCurrent())
        co_return;
    // Any answer counts, an error status or a login page too; only a failure to get one is a failure.
    const QString failure = ConsoleHttp::failureText(answer);
    if (answer.status || failure.isEmpty()) {
        appendCLILine(QString::asprintf("PING OK: HTTP %d en %.0f ms", answer.status.value_or(0), elapsedMs));
        play(RetroSound::success);
        co_return;
    }
    appendCLILine(QStringLiteral("PING FAIL: ") + failure);
    play(RetroSound::error);
}
