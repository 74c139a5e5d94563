#pragma once

#include "platform/DefaultsStore.h"
#include "platform/MountedVolume.h"
#include "platform/Notifier.h"
#include "platform/PrivacyAccess.h"
#include "platform/SystemLayout.h"
#include "platform/TrayHost.h"

#include <QDateTime>

#include <functional>
#include <memory>

class CredentialStore;
class FileRevealer;
class LoginItem;
class NetworkAccess;
class SoundPlayer;
class TelemetryProbes;
class Trash;
class UrlOpener;
class WindowSystem;

// The operating-system services the state record uses, handed to it at construction so tests can hand fakes.
// A service left empty is absent: the record does without it (no sound, no tray item, no window to keep...).
struct Platform {
    SystemLayout layout;
    std::shared_ptr<DefaultsStore> defaults;
    std::function<QDateTime()> now = [] { return QDateTime::currentDateTime(); };
    std::function<QList<MountedVolume>()> mountedVolumes = systemMountedVolumes;
    std::function<MountedVolume(const QString& path)> volumeAt = systemVolumeAt;
    std::shared_ptr<Notifier> notifier;
    std::shared_ptr<SoundPlayer> sound;
    TrayHostFactory tray;
    std::shared_ptr<WindowSystem> windowSystem;
    std::shared_ptr<UrlOpener> urlOpener;
    std::shared_ptr<FileRevealer> fileRevealer;
    std::shared_ptr<Trash> trash;
    std::shared_ptr<CredentialStore> credentials;
    std::shared_ptr<LoginItem> loginItem;
    std::shared_ptr<NetworkAccess> network;
    // Permission probes of the apps area: the readability test and the accessibility trust test.
    std::function<bool(const QString&)> mayRead = PrivacyAccess::processMayRead;
    std::function<bool(bool prompt)> accessibilityTrust = PrivacyAccess::accessibilityTrusted;
    // The machine's readings for the samplers and the health score; empty: the record picks the backend this
    // machine has.
    std::shared_ptr<TelemetryProbes> telemetryProbes;

    // The services of this machine that need no window: the application adds the sound player, the tray item
    // and its window system.
    static Platform real();
};
