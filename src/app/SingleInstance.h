#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

class QLocalServer;

// One running program per user: a second launch asks the first to show its window, then exits. The first
// instance listens on a local socket that only its user can reach and that understands only that one request.
// Each side checks that the other runs as the same user, so another user's server can never make a launch exit
// and another user's request is never obeyed.
class SingleInstance final : public QObject {
    Q_OBJECT
public:
    explicit SingleInstance(QString serverName, QObject* parent = nullptr);
    ~SingleInstance() override;

    // serverNameFor() with $XDG_RUNTIME_DIR and the user's state folder ($XDG_STATE_HOME, else under `home`).
    static QString defaultServerName(const QString& home, const QStringList& cleanedFolders);

    // In `runtimeFolder` when it is set, private and outside every one of `cleanedFolders`, else in a private
    // folder "Tidewright" made under `stateFolder`, when that is outside them: a cleaning must never take the
    // socket away, or a second launch would start beside the first. Empty when neither will do, and the program
    // then runs without the check.
    static QString serverNameFor(const QString& runtimeFolder, const QString& stateFolder,
                                 const QStringList& cleanedFolders);

    // The folder, created with mode 0700 when absent; empty unless it is a real folder (not a link) that the user
    // owns and that nobody else may enter.
    static QString privateFolder(const QString& path);

    // True when the process at the other end of a connected local socket runs as this user.
    static bool peerIsThisUser(qintptr socketDescriptor);

    // True when another instance answered and was asked to show its window.
    bool notifyRunningInstance(int timeoutMs = 1000);
    // Starts answering later launches; false when the socket could not be taken.
    bool listen(std::function<void()> onShowRequest);

    static constexpr char showRequest[] = "show\n";

private:
    void readRequest(class QLocalSocket* socket);

    QString m_serverName;
    QLocalServer* m_server = nullptr;
    std::function<void()> m_onShowRequest;
};
