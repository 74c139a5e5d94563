#pragma once

#include <QString>

#include <array>
#include <functional>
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

// How one item of a zone went in a cleaning run; `none` stands for a zone with nothing to remove (its folder
// missing, refused, unreadable or empty), reported once. An item of a shared folder that stays, whole or in part,
// says why: it or something in it is in use (`keptInUse`), or may be, since the process table could not be read
// (`keptUnverified`); it holds a pipe, a socket or a device (`keptSpecialFile`), or another user's entries
// (`keptOthersEntries`). Of several reasons the first of that list is told.
enum class CleaningItemOutcome { removed, failed, none, keptInUse, keptUnverified, keptSpecialFile, keptOthersEntries };

// What one zone of a run removed.
struct CleaningZoneResult {
    quint64 freedBytes = 0;
    qint64 deleted = 0;
    qint64 failed = 0;
};

// Told about each item of a zone as it is done: its path, how it went and the share of the zone's items done.
using CleaningItemReporter = std::function<void(const QString& path, CleaningItemOutcome outcome, double fraction)>;
