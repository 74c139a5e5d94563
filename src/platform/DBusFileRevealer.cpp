#include "platform/DBusFileRevealer.h"

#include "platform/StoragePaths.h"

#include <QDBusMessage>
#include <QFileInfo>

DBusFileRevealer::DBusFileRevealer(QDBusConnection bus, int timeoutMs)
    : m_bus(std::move(bus)), m_timeoutMs(timeoutMs) {}

bool DBusFileRevealer::reveal(const QStringList& paths) {
    if (paths.isEmpty() || !m_bus.isConnected())
        return false;
    QStringList uris;
    // Percent-encoded from the path's bytes, so a name that is not valid UTF-8 still names its own file.
    for (const QString& path : paths)
        uris.append(QString::fromLatin1(
            "file://" + StoragePaths::toNative(QFileInfo(path).absoluteFilePath()).toPercentEncoding("/")));
    auto message = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    message << uris << QString();
    const QDBusMessage reply = m_bus.call(message, QDBus::Block, m_timeoutMs);
    return reply.type() == QDBusMessage::ReplyMessage;
}
