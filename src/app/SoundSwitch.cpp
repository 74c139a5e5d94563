#include "app/ContentView.h"

void ContentView::toggleSoundMuted() {
    // Placeholder: needs the sound player.
}

QString ContentView::soundSwitchLabel() const {
    return {};   // placeholder: needs the sound player
}
