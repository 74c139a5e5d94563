#pragma once

#include "app/SoundPlayer.h"
#include "platform/Platform.h"
#include "support/FakeCredentialStore.h"
#include "support/FakeFileRevealer.h"
#include "support/FakeLoginItem.h"
#include "support/FakeTrash.h"
#include "support/FakeUrlOpener.h"
#include "support/LoopbackNetworkAccess.h"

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

// Records the effects asked for, in order.
class FakeSoundPlayer final : public SoundPlayer {
public:
    void play(RetroSound sound) override { played.append(sound); }
    QList<RetroSound> takePlayed() { return std::exchange(played, {}); }

    QList<RetroSound> played;
};

// This machine's layout with every tool, folder and service moved into the test's own temporary tree: home and the
// XDG folders are the test's (the test program gives every test fresh ones), every system tool and system folder
// lies under <test folder>/machine, where nothing exists until a test writes a fake there, and the services are
// loopback addresses where nothing listens. No path of it reaches the real machine.
SystemLayout testLayout();

// The fakes a record is built on in tests, over testLayout().
struct TestPlatform {
    std::shared_ptr<MemoryDefaultsStore> defaults = std::make_shared<MemoryDefaultsStore>();
    std::shared_ptr<FakeNotifier> notifier = std::make_shared<FakeNotifier>();
    std::shared_ptr<FakeSoundPlayer> sound = std::make_shared<FakeSoundPlayer>();
    std::shared_ptr<FakeUrlOpener> urlOpener = std::make_shared<FakeUrlOpener>();
    std::shared_ptr<FakeFileRevealer> fileRevealer = std::make_shared<FakeFileRevealer>();
    std::shared_ptr<FakeTrash> trash = std::make_shared<FakeTrash>();
    std::shared_ptr<FakeCredentialStore> credentials = std::make_shared<FakeCredentialStore>();
    std::shared_ptr<FakeLoginItem> loginItem = std::make_shared<FakeLoginItem>();
    std::shared_ptr<LoopbackNetworkAccess> network = std::make_shared<LoopbackNetworkAccess>();
    SystemLayout layout = testLayout();

    Platform platform() const;
};

// Runs the event loop until the predicate holds or the timeout (ms) passes; returns the predicate. The default
// limit only ends a test that would otherwise hang: a loaded machine may take long, and the wait ends as soon as
// the predicate holds. Give a shorter limit only where time is the behaviour under test.
bool waitUntil(const std::function<bool()>& predicate, int timeoutMs = 60000);
