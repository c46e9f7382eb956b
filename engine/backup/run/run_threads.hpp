#pragma once
// The run threads of this process, each an owned thread stopped through its job's control, counted
// so that runs can be stopped and waited for apart from other work when the program leaves.

#include <functional>
#include <memory>

namespace vessik {

class RunControl;

namespace RunThreads {

/// Starts body on a new owned thread (not a pooled worker), stopped through the job's control.
/// Never fails beyond the system's refusal to make a thread (the std::system_error of
/// threadRefusedError, nothing started).
void start(std::shared_ptr<RunControl> control, std::function<void()> body);

/// Stops every live run through its control and waits until each thread has ended. A stopped
/// run still commits what it had written before it ends. Safe to call from any thread but a run's
/// own, any number of times; also runs once when the process exits.
void stopAll();

/// Waits until every run thread has ended, without stopping any.
void waitAll();

/// The number of run threads that have not ended yet.
int live();

}  // namespace RunThreads

}  // namespace vessik
