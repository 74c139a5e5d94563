#include "app/RetroSoundPlayer.h"

RetroSoundPlayer& RetroSoundPlayer::shared() {
    static RetroSoundPlayer player;
    return player;
}

void RetroSoundPlayer::play(RetroSound) {
    // Placeholder: needs the audio output and the synthesizer.
}
