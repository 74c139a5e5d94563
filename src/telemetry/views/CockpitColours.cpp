#include "telemetry/views/CockpitColours.h"

namespace {

struct AccentCache {
    const ContentView* record = nullptr;
    QColor colour;
    bool valid = false;
    QMetaObject::Connection changes;
    QMetaObject::Connection gone;
};

AccentCache& cache() {
    static AccentCache instance;
    return instance;
}

} // namespace

QColor CockpitColours::accent(const ContentView& record) {
    AccentCache& c = cache();
    if (c.record != &record) {
        QObject::disconnect(c.changes);
        QObject::disconnect(c.gone);
        c.record = &record;
        c.valid = false;
        c.changes = QObject::connect(&record, &ContentView::changed, [](StateAreas areas) {
            if (areas & StateArea::settings)
                cache().valid = false;
        });
        // A later record may be made at the same address: it must not inherit this one's colour.
        c.gone = QObject::connect(&record, &QObject::destroyed, [] {
            cache().record = nullptr;
            cache().valid = false;
        });
    }
    if (!c.valid) {
        c.colour = record.themeColor();
        c.valid = true;
    }
    return c.colour;
}
