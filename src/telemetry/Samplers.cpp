#include "app/ContentView.h"

void ContentView::startMemorySampler() {
    // Placeholder: needs the memory probes.
}

void ContentView::startTelemetrySampler() {
    // Placeholder: needs the telemetry probes.
}

QCoro::Task<> ContentView::refreshHealthScoreFromSystem() {
    co_return;   // placeholder: needs the health snapshot
}
