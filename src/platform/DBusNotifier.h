#pragma once

#include "platform/Notifier.h"

// org.freedesktop.Notifications on the session bus. With no bus or no notification service nothing is posted
// and nothing fails; "authorized" means the service answered.
class DBusNotifier final : public Notifier {
public:
    QCoro::Task<NotificationAuthorization> authorizationStatus() override;
    QCoro::Task<bool> requestAuthorization() override;
    void post(const NotificationRequest& request) override;

private:
    bool m_granted = false;
};
