#pragma once

#include <QString>

// The two questions the permission probes ask the system.
namespace PrivacyAccess {
// Whether this process may read the item at `path`: the system's own access test with the process's real rights,
// false for a missing item.
bool processMayRead(const QString& path);
// The accessibility trust test. This system has no per-program accessibility grant, so no process is ever
// trusted, and asking with `prompt` shows nothing.
bool accessibilityTrusted(bool prompt);
} // namespace PrivacyAccess
