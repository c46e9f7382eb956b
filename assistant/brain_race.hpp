#pragma once
// A flow that races a brain's request against a time-out of its own: the request runs on a thread
// of its own; the first to finish decides; the loser is stopped and joined before the call
// returns, so no thread is left behind. The brain must honour the stop token it is given (the
// local server brain aborts its transfer at once).

#include <chrono>
#include <condition_variable>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>

namespace vessik::agent {

/// No answer within a flow's time-out. what() is "too slow: no answer in <seconds> s".
class FlowTimeout : public std::exception {
 public:
  explicit FlowTimeout(double seconds);
  const char* what() const noexcept override { return text_.c_str(); }

 private:
  std::string text_;
};

/// The caller stopped the flow before the model answered. what() is "cancelled".
class FlowStopped : public std::exception {
 public:
  const char* what() const noexcept override { return "cancelled"; }
};

/// The request's result, or its exception; FlowTimeout when `seconds` pass first on the
/// monotonic clock, FlowStopped when the caller stops first. A stop requested on `outer` stops the
/// request too.
template <class T>
T raceBrain(const std::function<T(std::stop_token)>& request, double seconds,
            std::stop_token outer = {}) {
  struct State {
    std::mutex mutex;
    std::condition_variable done;
    std::optional<T> result;
    std::exception_ptr error;
    bool finished = false;
  };
  auto state = std::make_shared<State>();
  std::jthread worker([state, &request](std::stop_token stop) {
    std::optional<T> result;
    std::exception_ptr error;
    try {
      result.emplace(request(stop));
    } catch (...) {
      error = std::current_exception();
    }
    std::lock_guard lock(state->mutex);
    state->result = std::move(result);
    state->error = error;
    state->finished = true;
    state->done.notify_all();
  });
  std::stop_callback forward(outer, [&worker, state] {
    worker.request_stop();
    std::lock_guard lock(state->mutex);
    state->done.notify_all();
  });
  const auto deadline = std::chrono::steady_clock::now() +
                        std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                            std::chrono::duration<double>(seconds));
  bool finished = false;
  {
    std::unique_lock lock(state->mutex);
    finished = state->done.wait_until(lock, deadline, [&] {
      return state->finished || outer.stop_requested();
    }) && state->finished;
  }
  if (!finished) {
    worker.request_stop();
    worker.join();
    if (outer.stop_requested()) throw FlowStopped();
    throw FlowTimeout(seconds);
  }
  worker.join();
  if (state->error) std::rethrow_exception(state->error);
  return std::move(*state->result);
}

}  // namespace vessik::agent
