#include "support/ChangeFlush.h"

#include <QCoreApplication>

namespace {

// A few rounds: a layout request climbs one level of widgets per round.
void runPostedEvents() {
    for (int round = 0; round < 3; ++round) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

} // namespace

void deliverChanges(ContentView& record) {
    runPostedEvents(); // finished jobs resume through posted events
    RecordTestAccess::deliverPendingChanges(record);
    runPostedEvents(); // the layouts and repaints the views asked for
}
