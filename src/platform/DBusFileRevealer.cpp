#include "platform/DBusFileRevealer.h"

#include <QDBusMessage>
#include <QFileInfo>
#include <QUrl>

DBusFileRevealer::DBusFileRevealer(QDBusConnection bus, int timeoutMs)
    : m_bus(std::move(bus)), m_timeoutMs(timeoutMs) {}

bool DBusFileRevealer::reveal(const QStringList& paths) {
    if (paths.isEmpty() || !m_bus.isConnected())
        return false;
    QStringList uris;
    for (const QString& path : paths)
        uris.append(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toString(QUrl::FullyEncoded));
    auto message = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    message << uris << QString();
    const QDBusMessage reply = m_bus.call(message, QDBus::Block, m_timeoutMs);
    return reply.type() == QDBusMessage::ReplyMessage;
}
