#include "app/ContentView.h"

void ContentView::refreshPermissionChecks() {
    // Placeholder: needs the permission probes.
}
