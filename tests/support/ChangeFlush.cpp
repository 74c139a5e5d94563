#include "support/ChangeFlush.h"

#include <QCoreApplication>

void deliverChanges(ContentView& record) {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    RecordTestAccess::deliverPendingChanges(record);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
