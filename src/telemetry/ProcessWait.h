#pragma once

#include <chrono>

class QProcess;

// Waits for a started child to end, looking again every 50 ms until the timeout. Returns true when the child has
// ended, false when it still runs at the deadline. It neither terminates the child nor consumes its output; the
// pipes are drained into the process's buffers while waiting, so a chatty child never blocks on a full pipe.
// Blocking: the calling thread waits at most the timeout plus one step.
bool waitForExit(QProcess& process, std::chrono::milliseconds timeout);
