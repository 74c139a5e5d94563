#pragma once

#include "support/TestPlatform.h"
#include "updates/AppUpdateServices.h"

#include <QString>

#include <functional>

// The self-update services on the test fakes: their network, revealer and URL opener, an installed 1.4(45),
// downloads under `downloadRoot`, plain http to a local test server, and `quit` in place of ending the program.
AppUpdateServices testUpdateServices(const TestPlatform& fakes, const QString& downloadRoot,
                                     std::function<void()> quit);
