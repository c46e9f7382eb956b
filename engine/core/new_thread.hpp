#pragma once
// Every thread the program starts is made here, so that a system that refuses one (the user's
// limit on processes reached) is met the same way everywhere, and tests can have the system
// refuse any chosen start.

#include <string>
#include <system_error>
#include <thread>
#include <utility>

namespace vessik {

namespace detail {
/// Throws std::system_error(EAGAIN) when a test has asked for this start to be refused.
void countThreadStart();
}  // namespace detail

/// A new thread running work. Throws std::system_error when no thread can be made (nothing is
/// started then, and work is destroyed unrun).
template <typename Work>
std::thread newThread(Work&& work) {
  detail::countThreadStart();
  return std::thread(std::forward<Work>(work));
}

/// Whether an error is the system's refusal to make a thread (EAGAIN, or its words for it).
bool isThreadRefusal(const std::exception& error);

/// The error a job ends with when this computer will not start a thread it cannot do without:
/// the system's number and words, saying what the thread was for and what to do.
std::system_error threadRefusedError(const std::string& what);

/// For tests: refuses the thread starts numbered first to last, counted from this call (1 is the
/// next start), and allows every other; 0 for first refuses none. Any thread of the process counts.
void refuseThreadStarts(int first, int last);
/// For tests: the thread starts asked for since the last refuseThreadStarts, refused ones too.
int threadStartsAsked();

}  // namespace vessik
