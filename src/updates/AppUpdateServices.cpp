#include "updates/AppUpdateServices.h"

#include "platform/Platform.h"

AppUpdateServices AppUpdateServices::from(const Platform& platform) {
    AppUpdateServices services;
    services.network = platform.network;
    services.fileRevealer = platform.fileRevealer;
    services.urlOpener = platform.urlOpener;
    services.downloadRoot = platform.layout.temporaryFolder;
    services.versionFileIdleTimeout = platform.layout.updateVersionFileIdleTimeout;
    services.versionFileTimeLimit = platform.layout.updateVersionFileTimeLimit;
    services.downloadIdleTimeout = platform.layout.updateDownloadIdleTimeout;
    services.downloadSizeLimit = platform.layout.updateDownloadSizeLimit;
    services.downloadTimeLimit = platform.layout.updateDownloadTimeLimit;
    return services;
}
