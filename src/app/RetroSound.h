#pragma once

#include <cstdint>

// The sixteen effects; the numbers are part of their meaning (15 is the disk noise).
enum class RetroSound : std::uint8_t {
    blip = 0,
    navigate = 1,
    scanStart = 2,
    success = 3,
    alarm = 4,
    error = 5,
    confirm = 6,
    denied = 7,
    diskSave = 8,
    boot = 9,
    powerDown = 10,
    shred = 11,
    alert = 12,
    switchOn = 13,
    switchOff = 14,
    driveSeek = 15,
};
