#pragma once

#include "platform/FileRevealer.h"

#include <QDBusConnection>

// org.freedesktop.FileManager1 ShowItems on the session bus. The call blocks the caller for at most the timeout;
// no bus, no file manager or no answer in time all mean false.
class DBusFileRevealer final : public FileRevealer {
public:
    explicit DBusFileRevealer(QDBusConnection bus = QDBusConnection::sessionBus(), int timeoutMs = 2000);

    bool reveal(const QStringList& paths) override;

private:
    QDBusConnection m_bus;
    int m_timeoutMs;
};
