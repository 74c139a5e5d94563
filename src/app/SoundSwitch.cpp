// The "SON 80s" switch of the left column, the key "s" and the cockpit.
#include "app/ContentView.h"

#include "app/RetroSoundPlayer.h"

void ContentView::toggleSoundMuted() {
    setSoundMuted(!soundMuted());
    RetroSoundPlayer& player = RetroSoundPlayer::shared();
    const bool muted = soundMuted();
    // The player reads the key before every sound: make sure it holds the new value even where the property
    // and the key could part.
    m_platform.defaults->setValue(QStringLiteral("retro.soundMuted"), muted);
    if (!muted)
        player.play(RetroSound::switchOn);
    appendSystemLog(muted ? QStringLiteral("SON 80s: OFF") : QStringLiteral("SON 80s: ON"));
    markChanged();
}

QString ContentView::soundSwitchLabel() const {
    return (soundMuted() ? QStringLiteral("[ ]") : QStringLiteral("[X]")) + QStringLiteral(" SON 80s");
}
