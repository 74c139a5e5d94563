#pragma once

#include "app/RetroSound.h"

// Where the program's sound effects go. Fire and forget: the caller never waits and never learns whether the
// sound played (nothing plays while muted or while the program is not the active one).
class SoundPlayer {
public:
    virtual ~SoundPlayer() = default;
    virtual void play(RetroSound sound) = 0;
};
