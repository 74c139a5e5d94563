/*
 * Assembles the update services around the fakes the test already holds, so requests, revealed
 * files and opened addresses can be checked there. Version and build are fixed at 1.4 and 45,
 * which gives tests a known starting point to compare offered updates with.
 */
#include "support/TestUpdateServices.h"

#include <utility>

AppUpdateServices testUpdateServices(const TestPlatform& fakes, const QString& downloadRoot,
                                     std::function<void()> quit) {
    AppUpdateServices services;
    services.network = fakes.network;
    services.fileRevealer = fakes.fileRevealer;
    services.urlOpener = fakes.urlOpener;
    services.bundle = BundleInfo{QStringLiteral("1.4"), QStringLiteral("45")};
    services.downloadRoot = downloadRoot;
    services.allowLoopbackHttp = true;
    // The caller's function takes the place of quitting, so a test decides what happens then.
    services.quit = std::move(quit);
    return services;
}
