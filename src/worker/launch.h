#pragma once

#include <sys/types.h>

#include "worker/descriptor.h"
#include "worker/profile.h"

namespace velk {

struct LaunchedWorker {
    pid_t pid;
    Descriptor socket;
};

// Starts the trusted executable of `rules` with the far end of a socket pair as its standard input
// and output, a fixed environment and default signal handling. A failure throws std::runtime_error
// and leaves no process and no descriptor behind.
LaunchedWorker launch_worker(const LaunchRules& rules);

}  // namespace velk
