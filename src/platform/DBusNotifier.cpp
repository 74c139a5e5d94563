#include "platform/DBusNotifier.h"

#include <QCoroDBusPendingCall>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QTimer>
#include <QVariantMap>

namespace {
const QString service = QStringLiteral("org.freedesktop.Notifications");
const QString path = QStringLiteral("/org/freedesktop/Notifications");
const QString interface = QStringLiteral("org.freedesktop.Notifications");
} // namespace

QCoro::Task<NotificationAuthorization> DBusNotifier::authorizationStatus() {
    co_return m_granted ? NotificationAuthorization::authorized : NotificationAuthorization::notDetermined;
}

QCoro::Task<bool> DBusNotifier::requestAuthorization() {
    auto bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        co_return false;
    auto message = QDBusMessage::createMethodCall(service, path, interface, QStringLiteral("GetServerInformation"));
    const QDBusMessage reply = co_await bus.asyncCall(message, 3000);
    m_granted = reply.type() == QDBusMessage::ReplyMessage;
    co_return m_granted;
}

void DBusNotifier::post(const NotificationRequest& request) {
    auto bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    auto message = QDBusMessage::createMethodCall(service, path, interface, QStringLiteral("Notify"));
    // The notification spec has no subtitle: it leads the body. Bodies may carry markup, so outside text is
    // escaped.
    const QString body = (request.subtitle + QLatin1Char('\n') + request.body).toHtmlEscaped();
    message << QStringLiteral("Tidewright") << uint(0) << QString() << request.title << body << QStringList()
            << QVariantMap() << int(-1);
    // Shown after a short one-shot delay, like a request with a 0.2 s trigger.
    QTimer::singleShot(200, [message] { QDBusConnection::sessionBus().asyncCall(message); });
}
