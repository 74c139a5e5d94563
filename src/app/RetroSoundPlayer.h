#pragma once

#include "app/RetroSound.h"

// Process-wide sound player. (Output is completed by the sound area.)
class RetroSoundPlayer {
public:
    static RetroSoundPlayer& shared();
    void play(RetroSound sound);
};
