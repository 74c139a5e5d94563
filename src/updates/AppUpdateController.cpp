/*
 * Checks for a newer version of the application, downloads it and shows the downloaded file to the
 * user. State, available version, progress and window visibility live in the controller, and
 * changed() tells observers to read them again. A check ends as up to date, update available or
 * failed, and a download can start only from update available. Both run as coroutines, so the
 * controller may be destroyed while they wait; after a wait they consult a job ticket before
 * touching any member.
 */
#include "updates/AppUpdateController.h"

#include "platform/FileRevealer.h"
#include "platform/HttpExchange.h"
#include "platform/HttpRules.h"
#include "platform/NetworkAccess.h"
#include "platform/UrlOpener.h"
#include "updates/DownloadService.h"
#include "updates/UpdateHttp.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMetaObject>
#include <QNetworkAccessManager>
#include <QNetworkRequest>

namespace {

// A version file is one short line; anything longer is not one, and is not read into memory.
constexpr qsizetype versionFileCap = 64 * 1024;

AppUpdateController::Status failedWith(const QString& text) {
    return {AppUpdateController::State::failed, text};
}

} // namespace

AppUpdateController::AppUpdateController(AppUpdateConfiguration configuration, AppUpdateServices services,
                                         QObject* parent)
    : QObject(parent), m_configuration(std::move(configuration)), m_services(std::move(services)) {}

// Emits only on a real change, like the two setters below, so repeated calls with the same value
// cause no needless redraw.
void AppUpdateController::setPresented(bool presented) {
    if (m_isPresented == presented)
        return;
    m_isPresented = presented;
    Q_EMIT changed();
}

void AppUpdateController::setStatus(Status status) {
    if (m_status == status)
        return;
    m_status = std::move(status);
    Q_EMIT changed();
}

void AppUpdateController::setDownloadProgress(double progress) {
    progress = std::clamp(progress, 0.0, 1.0);
    if (m_downloadProgress == progress)
        return;
    m_downloadProgress = progress;
    Q_EMIT changed();
}

void AppUpdateController::presentAndCheck() {
    // The window is shown before the check starts. The returned task is not awaited: a QCoro task
    // starts at once and goes on after its handle is dropped.
    setPresented(true);
    checkForUpdates();
}

QCoro::Task<> AppUpdateController::checkForUpdates() {
    m_availableVersion.reset();
    m_downloadProgress = 0;
    // Assigned directly rather than through setStatus, so that the three resets reach observers as
    // one change.
    m_status = Status{State::checking, {}};
    Q_EMIT changed();
    // Taken before the wait, while the controller certainly exists.
    const JobTicket ticket = m_jobs.watch();
    auto fetch = fetchLatestVersion();
    const VersionFetch result = co_await std::move(fetch);
    if (!ticket.isCurrent())
        co_return; // the controller is gone
    if (const auto* failure = std::get_if<UpdateFailure>(&result)) {
        setStatus(failedWith(errorMessage(*failure)));
        co_return;
    }
    // A successful fetch may still carry no version, which means that nothing newer exists. The
    // version is stored before the signal, so observers see it together with the new state.
    m_availableVersion = std::get<std::optional<QString>>(result);
    m_status = Status{m_availableVersion ? State::updateAvailable : State::upToDate, {}};
    Q_EMIT changed();
}

QCoro::Task<AppUpdateController::VersionFetch> AppUpdateController::fetchLatestVersion() {
    const QUrl url = m_configuration.versionURL;
    // A refused address ends here, before any request is sent.
    if (const std::optional<QString> refusal = UpdateHttp::addressRefusal(url, m_services.allowLoopbackHttp))
        co_return UpdateFailure::other(*refusal);
    if (!m_services.network)
        co_return UpdateFailure::other(QStringLiteral("aucun accès réseau."));
    // Everything needed after the wait is taken now: the controller may be gone by then.
    const std::optional<AppVersion> installed = parseVersion(installedVersionString());
    // This copy shares ownership, so the network access lives through the wait even if the
    // controller does not.
    const std::shared_ptr<NetworkAccess> network = m_services.network;

    QNetworkRequest request(url);
    // The answer is neither taken from the local cache nor saved to it, and the header asks caches
    // on the way to revalidate; an old version file would hide a new release.
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setRawHeader("Cache-Control", "no-cache");
    const HttpExchange::Limits limits{m_services.versionFileIdleTimeout, m_services.versionFileTimeLimit,
                                      versionFileCap};
    const QByteArray method("GET");
    auto exchange = HttpExchange::run(network->manager(), request, method, {}, limits);
    const HttpExchange::Outcome answer = co_await std::move(exchange);

    // The status decides first: a 404 also carries a transport error.
    if (answer.status && !UpdateHttp::isSuccess(*answer.status))
        co_return UpdateFailure::of(UpdateError::serverError);
    if (answer.stop == HttpExchange::Stop::tooLarge)
        co_return UpdateFailure::of(UpdateError::invalidVersionFile);
    // A time limit reached here gets the same wording as a network timeout reported by Qt.
    if (answer.stop == HttpExchange::Stop::timedOut)
        co_return UpdateFailure::other(HttpRules::transportErrorText(QNetworkReply::TimeoutError, {}));
    if (answer.error != QNetworkReply::NoError)
        co_return UpdateFailure::other(HttpRules::transportErrorText(answer.error, answer.errorString));
    // No transport error but no HTTP status either: there is no success to rely on, so it counts
    // as a server error.
    if (!answer.status)
        co_return UpdateFailure::of(UpdateError::serverError);
    const QByteArray& body = answer.body;

    const std::optional<QString> remoteText = versionTextOfFile(body);
    const std::optional<AppVersion> remote = remoteText ? parseVersion(*remoteText) : std::nullopt;
    // An installed version that cannot be parsed ends in the same failure, as there is nothing to
    // compare with.
    if (!remote || !installed)
        co_return UpdateFailure::of(UpdateError::invalidVersionFile);
    // The result carries the text from the file, not the parsed form.
    if (isNewer(*installed, *remote))
        co_return std::optional<QString>(*remoteText);
    // An empty optional is a success, distinct from a failure: no newer version.
    co_return std::optional<QString>();
}

QCoro::Task<> AppUpdateController::downloadUpdate() {
    // Also stops a second download: the first one sets the state to downloading before it waits.
    // After a failure, a new check must find the update again before another attempt.
    if (m_status.state != State::updateAvailable)
        co_return;
    const JobTicket ticket = m_jobs.watch();
    auto download = downloadAndOpenUpdate();
    const std::optional<UpdateFailure> failure = co_await std::move(download);
    // No failure means either that the download succeeded or that the controller is gone; neither
    // needs a status here.
    if (failure && ticket.isCurrent())
        setStatus(failedWith(errorMessage(*failure)));
}

QCoro::Task<std::optional<UpdateFailure>> AppUpdateController::downloadAndOpenUpdate() {
    m_downloadProgress = 0;
    m_status = Status{State::downloading, {}};
    Q_EMIT changed();

    const JobTicket ticket = m_jobs.watch();
    // A local of the coroutine, so it lives until the download has ended.
    DownloadService service(m_services.network,
                            DownloadService::Options{m_services.downloadRoot, m_services.downloadIdleTimeout,
                                                     m_services.downloadTimeLimit, m_services.downloadSizeLimit,
                                                     m_services.allowLoopbackHttp});
    // Holds the ticket instead of this, so a progress report that arrives after the controller is
    // gone does nothing.
    std::function<void(double)> progress = [ticket](double fraction) {
        if (auto* controller = ticket.owner<AppUpdateController>())
            controller->setDownloadProgress(fraction);
    };
    auto start = service.start(m_configuration.downloadURL, std::move(progress));
    const DownloadService::Outcome outcome = co_await std::move(start);
    if (!ticket.isCurrent())
        co_return std::nullopt; // the controller is gone
    if (const auto* failure = std::get_if<UpdateFailure>(&outcome))
        co_return *failure;

    // Completes the bar in case the last reported fraction was below 1; if it was already 1, no
    // signal is sent.
    setDownloadProgress(1.0);
    // Stored before the attempt to show it, so the path is kept even when that fails.
    m_downloadedFile = std::get<QString>(outcome);
    if (std::optional<UpdateFailure> failure = openDownloadedFile(m_downloadedFile))
        co_return failure;
    setStatus(Status{State::downloaded, {}});
    co_return std::nullopt;
}

std::optional<UpdateFailure> AppUpdateController::openDownloadedFile(const QString& path) {
    // The image is only shown, never run or mounted: the file manager selects it, or, with none on the bus, the
    // desktop opens the folder that holds it.
    if (m_services.fileRevealer && m_services.fileRevealer->reveal(QStringList{path}))
        return std::nullopt;
    // The folder is opened, not the file: for /a/b/file the address is that of /a/b.
    if (m_services.urlOpener && m_services.urlOpener->open(QUrl::fromLocalFile(QFileInfo(path).absolutePath())))
        return std::nullopt;
    return UpdateFailure::of(UpdateError::cannotOpenDownload);
}

void AppUpdateController::quitApplication() {
    setPresented(false);
    std::function<void()> quit = m_services.quit;
    if (!quit)
        quit = [] { QCoreApplication::exit(0); };
    // Queued, so the quit function runs from the event loop after the caller has returned. As the
    // controller is the receiver, the call is dropped if it is destroyed first.
    QMetaObject::invokeMethod(this, std::move(quit), Qt::QueuedConnection);
}
