#pragma once

#include <QtGlobal>

// How full a volume is, the one way every figure of the program reads it. Used is what the user can no longer
// write: the blocks the file system keeps for the system count as used, so used and available add up to the
// total, and the share is of the whole capacity.
struct VolumeUsage {
    quint64 total = 0;
    quint64 available = 0;
    quint64 used = 0;
    double percent = 0;
};

// More available than total (a volume that changed between two reads) uses nothing, not a wrapped count.
VolumeUsage volumeUsage(quint64 total, quint64 available);
