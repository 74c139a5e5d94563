#pragma once

#include <QString>

#include <optional>

// The program's version information, fixed at build time.
struct BundleInfo {
    std::optional<QString> shortVersion; // e.g. "1.0"
    std::optional<QString> buildNumber;  // e.g. "45"

    static BundleInfo main();
};
