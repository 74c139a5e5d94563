#include "app/ContentView.h"

QCoro::Task<> ContentView::performUpdateScan(bool) {
    co_return;   // placeholder: needs the update scanners
}

void ContentView::configureAutoUpdateScanTask() {
    // Placeholder: needs the update scan flow.
}

QCoro::Task<> ContentView::autoUpdateScanLoop(TaskHandlePtr) {
    co_return;   // placeholder: needs the update scan flow
}

void ContentView::cancelAutoUpdateScanTask() {
    if (m_autoUpdateScanTask)
        m_autoUpdateScanTask->cancel();
    m_autoUpdateScanTask.reset();
}
