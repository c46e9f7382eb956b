/*
 * Gives each thread start a number and throws EAGAIN for numbers inside a chosen range, as a real
 * refusal does, so callers meet both through the same handling.
 */
#include "engine/core/new_thread.hpp"

#include <atomic>
#include <cerrno>

namespace vessik {

namespace {

std::atomic<int> asked{0};
std::atomic<int> refusedFirst{0};
std::atomic<int> refusedLast{0};

}  // namespace

void detail::countThreadStart() {
  // fetch_add returns the count before this start, so adding one makes the first start number 1.
  // After refuseThreadStarts(2, 3), start 1 passes, 2 and 3 throw, and 4 passes.
  const int number = asked.fetch_add(1, std::memory_order_relaxed) + 1;
  const int first = refusedFirst.load(std::memory_order_relaxed);
  if (first > 0 && number >= first && number <= refusedLast.load(std::memory_order_relaxed)) {
    throw std::system_error(EAGAIN, std::generic_category(), "cannot start a thread");
  }
}

bool isThreadRefusal(const std::exception& error) {
  const auto* system = dynamic_cast<const std::system_error*>(&error);
  // Compared as a condition, so EAGAIN matches in the generic category and in the system one.
  return system && system->code() == std::errc::resource_unavailable_try_again;
}

std::system_error threadRefusedError(const std::string& what) {
  return std::system_error(EAGAIN, std::generic_category(),
                           "this computer would not start another thread for " + what +
                               " (too many programs are running)");
}

void refuseThreadStarts(int first, int last) {
  refusedFirst.store(0, std::memory_order_relaxed);
  asked.store(0, std::memory_order_relaxed);
  refusedLast.store(last, std::memory_order_relaxed);
  refusedFirst.store(first, std::memory_order_relaxed);
}

int threadStartsAsked() { return asked.load(std::memory_order_relaxed); }

}  // namespace vessik
