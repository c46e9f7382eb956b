#pragma once
// The socket layer under the loopback exchanges (whole replies and streamed ones): connecting only
// to loopback, waiting with a stop, and sending the request head. Private to assistant/.

#include <chrono>
#include <functional>
#include <stop_token>
#include <string>

#include "assistant/loopback_http.hpp"

namespace vessik::agent::detail {

using SteadyClock = std::chrono::steady_clock;

/// Owns a file descriptor.
struct Fd {
  int fd = -1;
  explicit Fd(int f) : fd(f) {}
  ~Fd();
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
};

/// An eventfd that turns a stop request into a readable descriptor for poll.
class StopSignal {
 public:
  /// Throws HttpError(cancelled) when stop was already requested.
  explicit StopSignal(std::stop_token stop);
  int fd() const { return fd_.fd; }

 private:
  Fd fd_;
  std::stop_callback<std::function<void()>> onStop_;
};

/// Waits until fd is ready for events. Throws HttpError: timedOut at the deadline, cancelled
/// when the stop signal fires.
void waitFor(int fd, short events, int stopFd, SteadyClock::time_point deadline);

/// A connected non-blocking socket to url's host, which must resolve to loopback; the peer
/// address is checked on the connected socket. Throws HttpError.
int connectLoopback(const HttpUrl& url, int stopFd, SteadyClock::time_point deadline);

/// The request line, headers and body as sent: HTTP/1.1, "Connection: close".
std::string requestText(const HttpRequest& request);

/// Sends all of text. Throws HttpError.
void sendAll(int fd, const std::string& text, int stopFd, SteadyClock::time_point deadline);

/// The deadline seconds from now.
SteadyClock::time_point deadlineAfter(double seconds);

}  // namespace vessik::agent::detail
