#pragma once

#include "platform/BackgroundJobs.h"
#include "updates/AppUpdateServices.h"
#include "updates/UpdateError.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QUrl>

#include <optional>
#include <variant>

struct AppUpdateConfiguration {
    QUrl versionURL;
    QUrl downloadURL;
    QString applicationName;
};

// A version as the version file writes it, 1.4(45): the marketing components, then the build number.
struct AppVersion {
    QList<qint64> components;
    qint64 build = 0;
    bool operator==(const AppVersion&) const = default;
};

// The self-update: checks the version file on the update server against the running program's version,
// downloads the newer image and shows it to the user, who installs it. One controller lives for the whole process;
// it is confined to the main thread and announces every change of its published values with changed().
class AppUpdateController final : public QObject {
    Q_OBJECT
public:
    enum class State { failed, idle, checking, upToDate, updateAvailable, downloading, downloaded };
    struct Status {
        State state = State::idle;
        QString failureText; // only for `failed`
        bool operator==(const Status&) const = default;
    };

    explicit AppUpdateController(AppUpdateConfiguration configuration, AppUpdateServices services = {},
                                 QObject* parent = nullptr);

    const AppUpdateConfiguration& configuration() const { return m_configuration; }
    const Status& status() const { return m_status; }
    const std::optional<QString>& availableVersion() const { return m_availableVersion; }
    double downloadProgress() const { return m_downloadProgress; }
    bool isPresented() const { return m_isPresented; }
    void setPresented(bool presented);
    // The image of the last finished download, empty before.
    const QString& downloadedFile() const { return m_downloadedFile; }

    // Opens the update window and starts a check, without waiting for it.
    void presentAndCheck();
    // Never fails: the outcome is left in status(). A check started while one runs starts over; the last one to
    // finish sets the final state.
    QCoro::Task<> checkForUpdates();
    // The server's version text when it is newer than the installed one, nothing when it is not.
    using VersionFetch = std::variant<std::optional<QString>, UpdateFailure>;
    QCoro::Task<VersionFetch> fetchLatestVersion();
    // Acts only while an update is available.
    QCoro::Task<> downloadUpdate();
    QCoro::Task<std::optional<UpdateFailure>> downloadAndOpenUpdate();
    // Closes the update window, then ends the program through the same exit as the menu.
    void quitApplication();

    static std::optional<AppVersion> parseVersion(const QString& text);
    static bool isNewer(const AppVersion& installed, const AppVersion& remote);
    // The first word of a version file's body, or nothing when the body is not UTF-8 or holds no word.
    static std::optional<QString> versionTextOfFile(const QByteArray& body);
    QString installedVersionString() const;
    static QString errorMessage(const UpdateFailure& failure);

Q_SIGNALS:
    void changed();

private:
    void setStatus(Status status);
    void setDownloadProgress(double progress);
    std::optional<UpdateFailure> openDownloadedFile(const QString& path);

    AppUpdateConfiguration m_configuration;
    AppUpdateServices m_services;
    BackgroundJobs m_jobs{this};
    Status m_status;
    std::optional<QString> m_availableVersion;
    double m_downloadProgress = 0;
    bool m_isPresented = false;
    QString m_downloadedFile;
};
