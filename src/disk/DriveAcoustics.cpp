#include "app/ContentView.h"

void ContentView::syncDriveAcoustics() {
    // Placeholder: needs the drive-noise pacing.
}

void ContentView::stopDriveAcoustics() {
    if (driveAcousticsTask)
        driveAcousticsTask->cancel();
    driveAcousticsTask.reset();
    driveReadEventTimestamps.clear();
}
