#include "telemetry/views/CockpitColours.h"

namespace {

struct AccentCache {
    const ContentView* record = nullptr;
    QColor colour;
    QMetaObject::Connection gone;
};

AccentCache& cache() {
    static AccentCache instance;
    return instance;
}

} // namespace

void CockpitColours::reread(const ContentView& record) {
    AccentCache& c = cache();
    if (c.record != &record) {
        QObject::disconnect(c.gone);
        c.record = &record;
        // A later record may be made at the same address: it must not inherit this one's colour.
        c.gone = QObject::connect(&record, &QObject::destroyed, [] { cache().record = nullptr; });
    }
    c.colour = record.themeColor();
}

QColor CockpitColours::accent(const ContentView& record) {
    if (cache().record != &record)
        reread(record);
    return cache().colour;
}
