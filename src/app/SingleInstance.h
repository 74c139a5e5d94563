#pragma once

#include <QObject>
#include <QString>

#include <functional>

class QLocalServer;

// One running program per user: a second launch asks the first to show its window, then exits. The first
// instance listens on a local socket that only its user can reach and that understands only that one request.
class SingleInstance final : public QObject {
    Q_OBJECT
public:
    explicit SingleInstance(QString serverName = defaultServerName(), QObject* parent = nullptr);
    ~SingleInstance() override;

    // Under $XDG_RUNTIME_DIR (the user's own folder) when there is one, else a per-user name in the temp folder.
    static QString defaultServerName();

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
