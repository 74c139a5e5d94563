#pragma once

class QThreadPool;

// The two shared background queues. Work handed to them never touches the state record; it returns a value
// that the awaiting main-thread operation applies.
namespace BackgroundPools {
QThreadPool& utility();
QThreadPool& userInitiated();
} // namespace BackgroundPools
