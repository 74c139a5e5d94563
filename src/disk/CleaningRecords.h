#pragma once

#include <QString>

#include <array>
#include <optional>
#include <set>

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
    CleaningTargetKind::userCaches,     CleaningTargetKind::userLogs,       CleaningTargetKind::trash,
    CleaningTargetKind::temporaryFiles, CleaningTargetKind::safariCaches,   CleaningTargetKind::xcodeDerivedData,
    CleaningTargetKind::xcodeArchives,  CleaningTargetKind::simulatorCaches};

QString rawValue(CleaningTargetKind kind);                          // the case name
std::optional<CleaningTargetKind> fromRawValue(const QString& raw); // exact, case-sensitive
std::set<CleaningTargetKind> selectedAtStart();                     // every zone but the Xcode archives
} // namespace CleaningTargetKinds

// One measured cleaning zone; only sizeBytes changes once the zone is built.
struct CleaningTarget {
    CleaningTargetKind kind = CleaningTargetKind::userCaches;
    QString title;
    QString path;
    QString description;
    quint64 sizeBytes = 0;

    // A list of targets holds each kind at most once, so the kind is the identity.
    QString id() const { return CleaningTargetKinds::rawValue(kind); }
};

// The state of one zone in the current or last cleaning run.
enum class CleaningRunState { pending, running, done, skipped };

namespace CleaningRunStates {
QString label(CleaningRunState state); // localized "cleaning.state.<case>", empty when the table lacks it
} // namespace CleaningRunStates
