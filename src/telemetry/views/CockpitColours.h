#pragma once

#include "app/ContentView.h"
#include "app/views/RetroStyle.h"

#include <QColor>

// The standard colours the cockpit names (dark appearance), and the theme colour for the theme role.
namespace CockpitColours {
inline QColor red() {
    return QColor(255, 69, 58);
}
inline QColor yellow() {
    return QColor(255, 214, 10);
}
inline QColor green() {
    return QColor(48, 209, 88);
}
inline QColor cyan() {
    return QColor(100, 210, 255);
}
inline QColor mint() {
    return QColor(99, 230, 226);
}
inline QColor orange() {
    return QColor(255, 159, 10);
}

// The theme colour, read from the settings once and kept until the cockpit re-reads the record: a cockpit redraw
// asks for it dozens of times, and each settings read looks at the settings file.
QColor accent(const ContentView& record);
// Reads the theme colour again; the cockpit does at each refresh, so the colour follows a settings change before
// the cockpit draws again.
void reread(const ContentView& record);

inline QColor of(const ContentView& record, CockpitTone tone) {
    switch (tone) {
    case CockpitTone::yellow:
        return yellow();
    case CockpitTone::red:
        return red();
    case CockpitTone::green:
        return green();
    case CockpitTone::cyan:
        return cyan();
    case CockpitTone::mint:
        return mint();
    case CockpitTone::orange:
        return orange();
    case CockpitTone::theme:
        break;
    }
    return accent(record);
}

inline QColor of(const ContentView& record, CockpitColour colour) {
    return RetroStyle::withOpacity(of(record, colour.tone), colour.opacity);
}

inline QColor theme(const ContentView& record, double opacity = 1.0) {
    return RetroStyle::withOpacity(accent(record), opacity);
}
} // namespace CockpitColours
