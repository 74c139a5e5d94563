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
    request.setTransferTimeout(int(m_platform.layout.pingTimeout.count()));

    QElapsedTimer clock;
    clock.start();
    const QByteArray method("GET");
    const QByteArray noPayload;
    const ConsoleHttp::Answer answer = co_await ConsoleHttp::send(network->manager(), request, method, noPayload, 0);
    const double elapsedMs = double(clock.nsecsElapsed()) / 1e6;
    if (!ticket.isCurrent())
        co_return;
    // Any answer counts, an error status or a login page too; only a failure to get one is a failure.
    if (answer.status || answer.error == QNetworkReply::NoError) {
        appendCLILine(QString::asprintf("PING OK: HTTP %d en %.0f ms", answer.status.value_or(0), elapsedMs));
        play(RetroSound::success);
        co_return;
    }
    appendCLILine(QStringLiteral("PING FAIL: ") + answer.errorText);
    play(RetroSound::error);
}
