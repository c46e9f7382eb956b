/*
 * Runs the registered actions, then has OwnedThreads stop its threads; returns when all ended
 * within the budget, and otherwise ends the process on the spot.
 */
#include "engine/core/process_end.hpp"

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include "engine/core/log.hpp"
#include "engine/core/owned_threads.hpp"

namespace vessik {

namespace {

std::mutex leavingMutex;
std::vector<std::function<void()>>& leavingActions() {
  static auto* actions = new std::vector<std::function<void()>>;
  return *actions;
}

}  // namespace

void whenLeaving(std::function<void()> action) {
  std::lock_guard lock(leavingMutex);
  leavingActions().push_back(std::move(action));
}

void stopWorkOrExit(int status, std::chrono::milliseconds budget) {
  std::vector<std::function<void()>> actions;
  {
    std::lock_guard lock(leavingMutex);
    // Taken out under the lock and run without it, so an action may itself call whenLeaving, and a
    // second call does not run the same actions again.
    actions.swap(leavingActions());
  }
  for (auto& action : actions) action();

  const std::vector<std::string> left = OwnedThreads::stopAll(budget);
  if (left.empty()) return;
  std::string names;
  for (const std::string& name : left) names += (names.empty() ? "" : ", ") + name;
  logf("{} did not stop within {} ms; ending without waiting for it", names, budget.count());
  // _Exit need not flush stdio buffers, so pending output could be lost without this.
  std::fflush(nullptr);
  std::_Exit(status);
}

int leaveProcess(int status) {
  stopWorkOrExit(status);
  return status;
}

}  // namespace vessik
