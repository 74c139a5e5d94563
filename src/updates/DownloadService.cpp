#include "updates/DownloadService.h"

#include "platform/HttpExchange.h"
#include "platform/HttpRules.h"
#include "platform/NetworkAccess.h"
#include "updates/UpdateHttp.h"

#include <QDir>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QSaveFile>
#include <QTemporaryDir>

#include <algorithm>

namespace {

constexpr int wholeImageStatus = 200;
constexpr int noContentStatus = 204; // told as an empty download

// The fresh folder and the file being written in it. Until commit() the data sits in a temporary file beside
// the final name; discard() removes that file and the folder again.
class DownloadTarget {
public:
    DownloadTarget(const QString& root, const QString& fileName)
        : m_folder(QDir(root).filePath(QStringLiteral("tidewright-update-XXXXXX"))) {
        m_folder.setAutoRemove(false);
        if (!m_folder.isValid())
            return;
        m_file = std::make_unique<QSaveFile>(m_folder.filePath(fileName));
        if (!m_file->open(QIODevice::WriteOnly))
            m_error = m_file->errorString();
    }

    std::optional<QString> openError() const {
        if (!m_folder.isValid())
            return QStringLiteral("dossier de téléchargement impossible à créer (") + m_folder.errorString() +
                   QStringLiteral(").");
        if (!m_error.isEmpty())
            return QStringLiteral("fichier de téléchargement impossible à créer (") + m_error + QStringLiteral(").");
        return std::nullopt;
    }

    bool write(const QByteArray& data) { return m_file->write(data) == data.size(); }
    QString writeError() const {
        return QStringLiteral("écriture du fichier impossible (") + m_file->errorString() + QStringLiteral(").");
    }

    bool commit() { return m_file->commit(); }
    QString path() const { return m_file->fileName(); }

    void discard() {
        if (m_file) {
            m_file->cancelWriting();
            m_file.reset(); // an uncommitted save file removes its temporary file
        }
        if (m_folder.isValid())
            QDir().rmdir(m_folder.path()); // only ever empty here: nothing was committed into it
    }

private:
    QTemporaryDir m_folder;
    std::unique_ptr<QSaveFile> m_file;
    QString m_error;
};

} // namespace

DownloadService::DownloadService(std::shared_ptr<NetworkAccess> network, Options options)
    : m_network(std::move(network)), m_options(std::move(options)) {}

QString DownloadService::fileNameFor(const QUrl& url) {
    const QString name = url.fileName();
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return QStringLiteral("MiseAJour.dmg");
    return name;
}

QCoro::Task<DownloadService::Outcome> DownloadService::start(QUrl url, std::function<void(double)> progress) {
    if (const std::optional<QString> refusal = UpdateHttp::addressRefusal(url, m_options.allowLoopbackHttp))
        co_return UpdateFailure::other(*refusal);
    if (!m_network)
        co_return UpdateFailure::other(QStringLiteral("aucun accès réseau."));
    const std::shared_ptr<NetworkAccess> network = m_network; // lives as long as the request
    DownloadTarget target(m_options.root.isEmpty() ? QDir::tempPath() : m_options.root, fileNameFor(url));
    if (const std::optional<QString> error = target.openError())
        co_return UpdateFailure::other(*error);

    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    // The saved file must be the bytes announced, checked against their length: no compressed answer, even after
    // a redirect (Qt sends the same headers again).
    request.setRawHeader("Accept-Encoding", "identity");
    const HttpExchange::Limits limits{m_options.idleTimeout, m_options.timeLimit, m_options.sizeLimit};
    // The image goes to the file as it arrives; any other answer (an error page, part of the image) is read and
    // dropped. No range is asked for, so only a 200 carries the whole image, and only one that announces its length:
    // a body framed by chunks or by the close can be cut without Qt saying so, so it is refused at its first piece.
    qint64 written = 0;
    HttpExchange::Sink sink = [&target, &written, progress](const QByteArray& piece, const HttpExchange::Head& head) {
        if (head.status != wholeImageStatus)
            return true;
        if (!head.announcedLength)
            return false;
        if (!target.write(piece))
            return false;
        written += piece.size();
        if (progress && head.announcedLength && *head.announcedLength >= 1)
            progress(std::clamp(double(written) / double(*head.announcedLength), 0.0, 1.0));
        return true;
    };
    const QByteArray method("GET");
    auto exchange = HttpExchange::run(network->manager(), request, method, {}, limits, std::move(sink));
    const HttpExchange::Outcome answer = co_await std::move(exchange);

    std::optional<UpdateFailure> failure;
    if (answer.status && !UpdateHttp::isSuccess(*answer.status))
        failure = UpdateFailure::of(UpdateError::serverError);
    else if (answer.error == QNetworkReply::ProtocolFailure) // framing or coding: the image was refused for it
        failure = UpdateFailure::other(HttpRules::transportErrorText(answer.error, answer.errorString));
    else if (answer.status == wholeImageStatus && !answer.announcedLength && answer.bytesReceived > 0)
        failure = UpdateFailure::other(QStringLiteral("taille de l'image non annoncée par le serveur, téléchargement "
                                                      "abandonné."));
    else if (answer.stop == HttpExchange::Stop::timedOut)
        failure = UpdateFailure::other(QStringLiteral("téléchargement trop long, abandonné."));
    else if (answer.stop == HttpExchange::Stop::tooLarge)
        failure = UpdateFailure::other(QStringLiteral("téléchargement plus grand que prévu, abandonné."));
    else if (answer.stop == HttpExchange::Stop::refused)
        failure = UpdateFailure::other(target.writeError());
    else if (answer.error != QNetworkReply::NoError)
        failure = UpdateFailure::other(HttpRules::transportErrorText(answer.error, answer.errorString));
    else if (!answer.status)
        failure = UpdateFailure::of(UpdateError::serverError);
    else if (*answer.status != wholeImageStatus && *answer.status != noContentStatus)
        failure = UpdateFailure::other(QStringLiteral("le serveur a répondu HTTP ") + QString::number(*answer.status) +
                                       QStringLiteral(" au lieu de l'image entière."));
    else if (written == 0)
        failure = UpdateFailure::other(QStringLiteral("téléchargement vide, abandonné."));
    else if (answer.announcedLength && written != *answer.announcedLength) // only a whole image takes the final name
        failure = UpdateFailure::other(HttpRules::transportErrorText(QNetworkReply::RemoteHostClosedError, {}));
    else if (!target.commit())
        failure = UpdateFailure::other(target.writeError());
    if (failure) {
        target.discard();
        co_return *failure;
    }
    co_return target.path();
}
