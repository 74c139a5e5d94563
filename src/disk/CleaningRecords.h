#pragma once

#include <QString>

#include <array>

enum class CleaningTargetKind {
    userCaches,
    userLogs,
    trash,
    temporaryFiles,
    safariCaches,
    xcodeDerivedData,
    xcodeArchives,
    simulatorCaches
};

namespace CleaningTargetKinds {
inline constexpr std::array<CleaningTargetKind, 8> all = {
    CleaningTargetKind::userCaches,       CleaningTargetKind::userLogs,      CleaningTargetKind::trash,
    CleaningTargetKind::temporaryFiles,   CleaningTargetKind::safariCaches,  CleaningTargetKind::xcodeDerivedData,
    CleaningTargetKind::xcodeArchives,    CleaningTargetKind::simulatorCaches};
} // namespace CleaningTargetKinds

struct CleaningTarget {
    CleaningTargetKind kind = CleaningTargetKind::userCaches;
};

enum class CleaningRunState { idle };
