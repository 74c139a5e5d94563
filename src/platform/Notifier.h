#pragma once

#include <QCoroTask>
#include <QString>

enum class NotificationAuthorization { notDetermined, denied, authorized };

struct NotificationRequest {
    QString identifier;
    QString title;
    QString subtitle;
    QString body;
};

// Local notifications of the desktop session.
class Notifier {
public:
    virtual ~Notifier() = default;
    virtual QCoro::Task<NotificationAuthorization> authorizationStatus() = 0;
    // Resolves to true when notifications may be shown.
    virtual QCoro::Task<bool> requestAuthorization() = 0;
    // Fire and forget: a request the desktop refuses is dropped silently.
    virtual void post(const NotificationRequest& request) = 0;
};
