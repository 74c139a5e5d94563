#pragma once

#include <QFlags>

// The parts of the state record that change on their own. A change names the areas it touched, and a view re-reads
// only when an area it shows is among them.
enum class StateArea : unsigned {
    shell = 1u << 0,    // section, activity feed, help panel, last error
    settings = 1u << 1, // the stored settings and the options section
    updates = 1u << 2,
    apps = 1u << 3,    // installed applications, residual scans, uninstall
    startup = 1u << 4, // startup items, permissions, administrator session
    storage = 1u << 5,
    deepSearch = 1u << 6,
    cleaning = 1u << 7,
    telemetry = 1u << 8,
    console = 1u << 9,
};
Q_DECLARE_FLAGS(StateAreas, StateArea)
Q_DECLARE_OPERATORS_FOR_FLAGS(StateAreas)

namespace StateAreaSets {
inline constexpr StateAreas all = StateAreas::fromInt(0x3ff);
}
