#pragma once
// The run threads of this process. A run lives on a thread of its own; shutting the program down
// while one is in flight must not pull memory from under it, so every run thread is registered
// here and can be stopped and waited for: by the program (before it tears itself down) or, at the
// latest, when the process exits.

#include <functional>
#include <memory>

namespace vessik {

class RunControl;

namespace RunThreads {

/// Starts body on a new thread (not a pooled worker) and registers it with the job's control.
/// Never fails beyond the system's refusal to make a thread (std::system_error).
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
