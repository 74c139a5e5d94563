/*
 * Turns the cleaning enums into text: a target kind to its case name and back, and a run state to
 * its localized label. The case names also serve as the identity of a CleaningTarget, so renaming
 * one changes its id.
 */
#include "disk/CleaningRecords.h"

#include "app/RawValues.h"

#include "platform/Localized.h"

namespace CleaningTargetKinds {

QString rawValue(CleaningTargetKind kind) {
    switch (kind) {
    case CleaningTargetKind::userCaches:
        return QStringLiteral("userCaches");
    case CleaningTargetKind::userLogs:
        return QStringLiteral("userLogs");
    case CleaningTargetKind::trash:
        return QStringLiteral("trash");
    case CleaningTargetKind::temporaryFiles:
        return QStringLiteral("temporaryFiles");
    case CleaningTargetKind::safariCaches:
        return QStringLiteral("safariCaches");
    case CleaningTargetKind::xcodeDerivedData:
        return QStringLiteral("xcodeDerivedData");
    case CleaningTargetKind::xcodeArchives:
        return QStringLiteral("xcodeArchives");
    case CleaningTargetKind::simulatorCaches:
        return QStringLiteral("simulatorCaches");
    }
    // Reached only by a value outside the listed cases. The switch has no default, so compilers
    // can warn when a new kind is not handled.
    return {};
}

std::optional<CleaningTargetKind> fromRawValue(const QString& raw) {
    // Searches with rawValue itself, so the names are written in one place.
    return caseForRawValue(all, raw, rawValue);
}

std::set<CleaningTargetKind> selectedAtStart() {
    // Starts from the full list, so a kind added to `all` is selected at start unless it is erased
    // here.
    std::set<CleaningTargetKind> kinds(all.begin(), all.end());
    kinds.erase(CleaningTargetKind::xcodeArchives);
    return kinds;
}

} // namespace CleaningTargetKinds

namespace CleaningRunStates {

namespace {
QString key(CleaningRunState state) {
    switch (state) {
    case CleaningRunState::pending:
        return QStringLiteral("cleaning.state.pending");
    case CleaningRunState::running:
        return QStringLiteral("cleaning.state.running");
    case CleaningRunState::done:
        return QStringLiteral("cleaning.state.done");
    case CleaningRunState::skipped:
        return QStringLiteral("cleaning.state.skipped");
    }
    return {};
}
} // namespace

QString label(CleaningRunState state) {
    const QString stateKey = key(state);
    const QString text = Localized::text(stateKey);
    // These labels default to nothing rather than to their key.
    return text == stateKey ? QString() : text;
}

} // namespace CleaningRunStates
