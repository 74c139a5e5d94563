#include "console/views/LiveGlyphRain.h"

#include "app/ContentView.h"
#include "app/views/RecordWatch.h"
#include "console/GlyphRain.h"
#include "console/views/MatrixGlyphRainPanel.h"

MatrixGlyphRainPanel* makeLiveGlyphRainPanel(ContentView& record, QWidget* parent) {
    auto* panel = new MatrixGlyphRainPanel(parent);
    panel->setObjectName(QStringLiteral("liveGlyphRain"));
    panel->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // The inner padding and two rows of glyphs: a shorter panel reads as an empty strip.
    panel->setMinimumHeight(2 * 8 + int(2 * GlyphRain::rowHeight));
    panel->setGlyphs(MatrixGlyphRainPanel::drawableGlyphs());
    const auto refresh = [&record, panel] {
        panel->setPhosphor(record.themeColor());
        panel->setActive(record.activeBackgroundTaskCount() > 0);
        panel->setTelemetryLines(record.liveActivityLines());
    };
    // Every area but telemetry, which writes nothing the rain shows.
    onAreasChanged(record, panel, StateAreaSets::all & ~StateAreas(StateArea::telemetry), refresh);
    refresh();
    return panel;
}
