#include "support/TestPlatform.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

std::optional<QVariant> MemoryDefaultsStore::value(const QString& key) const {
    const auto it = entries.constFind(key);
    if (it == entries.constEnd())
        return std::nullopt;
    return *it;
}

void MemoryDefaultsStore::setValue(const QString& key, const QVariant& value) {
    entries.insert(key, value);
}

void MemoryDefaultsStore::remove(const QString& key) {
    entries.remove(key);
}

QCoro::Task<NotificationAuthorization> FakeNotifier::authorizationStatus() {
    co_return status;
}

QCoro::Task<bool> FakeNotifier::requestAuthorization() {
    ++authorizationRequests;
    status = grants ? NotificationAuthorization::authorized : NotificationAuthorization::denied;
    co_return grants;
}

void FakeNotifier::post(const NotificationRequest& request) {
    posted.append(request);
}

Platform TestPlatform::platform() const {
    Platform result;
    result.layout = layout;
    result.defaults = defaults;
    result.notifier = notifier;
    result.sound = sound;
    result.urlOpener = urlOpener;
    result.fileRevealer = fileRevealer;
    result.trash = trash;
    result.credentials = credentials;
    result.loginItem = loginItem;
    result.network = network;
    // No machine volumes: a test that needs mounts hands its own list.
    result.mountedVolumes = [] { return QList<MountedVolume>{}; };
    return result;
}

bool waitUntil(const std::function<bool()>& predicate, int timeoutMs) {
    QElapsedTimer timer;
    timer.start();
    while (!predicate()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    return true;
}
