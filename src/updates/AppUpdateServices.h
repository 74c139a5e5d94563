#pragma once

#include "platform/BundleInfo.h"

#include <QString>

#include <chrono>
#include <functional>
#include <memory>

class FileRevealer;
class NetworkAccess;
class UrlOpener;
struct Platform;

// What the self-update controller uses of the machine. An empty service is absent: a check without network
// access fails, a download that nothing can show fails with "cannot open".
struct AppUpdateServices {
    std::shared_ptr<NetworkAccess> network;
    std::shared_ptr<FileRevealer> fileRevealer;
    std::shared_ptr<UrlOpener> urlOpener;
    BundleInfo bundle = BundleInfo::main();
    QString downloadRoot; // each download gets a fresh private folder in here; empty: the process temp dir
    std::chrono::milliseconds versionFileIdleTimeout{15000};
    std::chrono::milliseconds versionFileTimeLimit{60000};
    std::chrono::milliseconds downloadIdleTimeout{30000};
    std::chrono::milliseconds downloadTimeLimit{1800000};
    qint64 downloadSizeLimit = qint64(4) << 30; // no image comes near it; a server sending without end stops here
    // Plain http to 127.0.0.1 / ::1, for tests against a local server; everything else is https only.
    bool allowLoopbackHttp = false;
    // Ends the program; the default leaves the event loop at once, so the window keeper cannot hold it back.
    std::function<void()> quit;

    static AppUpdateServices from(const Platform& platform);
};
