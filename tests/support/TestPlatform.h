#pragma once

#include "platform/Platform.h"

#include <QHash>
#include <QList>

// In-memory defaults store.
class MemoryDefaultsStore final : public DefaultsStore {
public:
    std::optional<QVariant> value(const QString& key) const override;
    void setValue(const QString& key, const QVariant& value) override;
    void remove(const QString& key) override;

    QHash<QString, QVariant> entries;
};

// Records what would have been posted.
class FakeNotifier final : public Notifier {
public:
    QCoro::Task<NotificationAuthorization> authorizationStatus() override;
    QCoro::Task<bool> requestAuthorization() override;
    void post(const NotificationRequest& request) override;

    NotificationAuthorization status = NotificationAuthorization::notDetermined;
    bool grants = true;
    int authorizationRequests = 0;
    QList<NotificationRequest> posted;
};

struct TestPlatform {
    std::shared_ptr<MemoryDefaultsStore> defaults = std::make_shared<MemoryDefaultsStore>();
    std::shared_ptr<FakeNotifier> notifier = std::make_shared<FakeNotifier>();
    SystemLayout layout;   // points at a temp tree when the test sets one up

    Platform platform() const;
};

// Runs the event loop until the predicate holds or the timeout (ms) passes; returns the predicate.
bool waitUntil(const std::function<bool()>& predicate, int timeoutMs = 5000);
