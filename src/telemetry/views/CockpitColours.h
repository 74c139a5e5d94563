#pragma once

#include "app/ContentView.h"
#include "app/views/RetroStyle.h"

#include <QColor>

// The colours of a cockpit: the standard ones it names (dark appearance), and the theme colour for the theme role.
// The cockpit section owns its set. The theme colour is read from the settings when the set is made and at each
// refresh of the section, and kept in between: a cockpit redraw asks for it dozens of times, and each settings read
// looks at the settings file.
class CockpitColours {
public:
    explicit CockpitColours(const ContentView& record) : m_record(record), m_accent(record.themeColor()) {}
    CockpitColours(const CockpitColours&) = delete;
    CockpitColours& operator=(const CockpitColours&) = delete;

    static QColor red() { return QColor(255, 69, 58); }
    static QColor yellow() { return QColor(255, 214, 10); }
    static QColor green() { return QColor(48, 209, 88); }
    static QColor cyan() { return QColor(100, 210, 255); }
    static QColor mint() { return QColor(99, 230, 226); }
    static QColor orange() { return QColor(255, 159, 10); }

    // Reads the theme colour again, so it follows a settings change before the cockpit draws again.
    void reread() { m_accent = m_record.themeColor(); }

    QColor accent() const { return m_accent; }
    QColor theme(double opacity = 1.0) const { return RetroStyle::withOpacity(m_accent, opacity); }
    QColor of(CockpitTone tone) const;
    QColor of(CockpitColour colour) const { return RetroStyle::withOpacity(of(colour.tone), colour.opacity); }

private:
    const ContentView& m_record;
    QColor m_accent;
};
