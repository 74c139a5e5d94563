// The "SON 80s" switch of the left column, the key "s" and the cockpit.
#include "app/ContentView.h"

void ContentView::toggleSoundMuted() {
    // The player reads the same setting before every sound, so the switch takes effect with the next one.
    const bool muted = !soundMuted();
    setSetting(Settings::soundMuted, muted);
    if (!muted)
        play(RetroSound::switchOn);
    appendSystemLog(muted ? QStringLiteral("SON 80s: OFF") : QStringLiteral("SON 80s: ON"));
}

QString ContentView::soundSwitchLabel() const {
    return (soundMuted() ? QStringLiteral("[ ]") : QStringLiteral("[X]")) + QStringLiteral(" SON 80s");
}
