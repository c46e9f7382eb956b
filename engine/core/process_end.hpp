#pragma once
// How every program of ours leaves: its background work is stopped and waited for before main
// returns, so no thread of ours runs while the process's exit handlers tear libraries down.

#include <chrono>
#include <functional>

namespace vessik {

/// How long leaving waits for background work that was asked to stop.
inline constexpr std::chrono::milliseconds leavingBudget{5000};

/// Asks every owned thread to stop and waits for them, up to budget. When one is still running
/// after that, logs one line naming it, flushes stdout and stderr and ends the process at once
/// with status, without exit handlers, so the late thread never meets a library being torn
/// down. A store's pending write runs on an owned thread, so it is waited for here. Call it before
/// tearing down what the work uses; from then on new work is asked to stop as it starts.
void stopWorkOrExit(int status, std::chrono::milliseconds budget = leavingBudget);

/// stopWorkOrExit(status), then status: every main returns through it, whatever its status.
int leaveProcess(int status);

/// Test seam: action runs once leaving begins, before anything is asked to stop.
void whenLeaving(std::function<void()> action);

}  // namespace vessik
