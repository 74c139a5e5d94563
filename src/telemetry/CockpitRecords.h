#pragma once

#include "platform/VolumeUsage.h"

#include <QString>

// What the cockpit shows, as values the views draw. Colours are named by role; the views turn a role into the
// theme colour or one of the standard colours.

enum class CockpitTone { theme, yellow, red, green, cyan, mint, orange };

struct CockpitColour {
    CockpitTone tone = CockpitTone::theme;
    double opacity = 1.0;
    bool operator==(const CockpitColour&) const = default;
};

struct HealthStatus {
    QString label;
    CockpitTone tone = CockpitTone::theme;
};

// The volume that holds the home folder.
using HomeVolumeUsage = VolumeUsage;

struct CockpitInventoryLine {
    QString label;
    QString value;
};

// One line of "[ ALERTES ]": a mark, a label and a value, the mark and the value each in its own colour.
struct CockpitAlertLine {
    QString mark;
    CockpitColour markColour;
    QString label;
    QString value;
    CockpitColour valueColour;
};

struct CockpitRecommendation {
    QString icon;
    QString text;
    CockpitColour color;
};

class ContentView;

// One tile of the quick actions: its title, whether its job runs, and the operation a press calls.
struct CockpitQuickActionTile {
    QString title;
    bool busy = false;
    void (ContentView::*action)() = nullptr;
};
