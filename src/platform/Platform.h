#pragma once

#include "disk/MountedVolume.h"
#include "platform/DefaultsStore.h"
#include "platform/Notifier.h"
#include "platform/SystemLayout.h"

#include <QDateTime>

#include <functional>
#include <memory>

// The operating-system services the state record uses, handed to it at construction so tests can hand fakes.
struct Platform {
    SystemLayout layout;
    std::shared_ptr<DefaultsStore> defaults;
    std::shared_ptr<Notifier> notifier;
    std::function<QDateTime()> now = [] { return QDateTime::currentDateTime(); };
    std::function<QList<MountedVolume>()> mountedVolumes = systemMountedVolumes;

    // The services of this machine.
    static Platform real();
};
