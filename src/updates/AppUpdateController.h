#pragma once

#include <QCoroTask>
#include <QObject>
#include <QUrl>

struct AppUpdateConfiguration {
    QUrl versionURL;
    QUrl downloadURL;
    QString applicationName;
};

// The self-update controller, confined to the main thread.
class AppUpdateController final : public QObject {
    Q_OBJECT
public:
    explicit AppUpdateController(AppUpdateConfiguration configuration, QObject* parent = nullptr);

    const AppUpdateConfiguration& configuration() const { return m_configuration; }
    bool isPresented() const { return m_isPresented; }
    void setPresented(bool presented);

    QCoro::Task<> checkForUpdates();

Q_SIGNALS:
    void changed();

private:
    AppUpdateConfiguration m_configuration;
    bool m_isPresented = false;
};
