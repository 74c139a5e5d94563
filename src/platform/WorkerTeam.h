#pragma once

#include <functional>

// Runs one body on several workers at once: the calling thread is worker 0, and up to count - 1 threads of a pool
// kept for file-system work are workers 1 and up. A worker whose thread is still busy elsewhere when the calling
// thread's body returns is never started, so a team finishes even when the pool is taken by another team; the body
// must therefore share its work out dynamically rather than count on every worker running.
namespace WorkerTeam {

// The number of workers worth using on this machine (at least 1).
int defaultSize();

// Returns when every started worker has returned.
void run(int count, const std::function<void(int worker)>& body);

} // namespace WorkerTeam
