/*
 * Opens, waits on and writes to non-blocking sockets that may reach only loopback addresses. A
 * caller first makes a deadline and a StopSignal, gets a socket from connectLoopback, sends the
 * output of requestText with sendAll, and then pairs its own reads with waitFor. Each wait polls
 * the socket together with the stop signal's eventfd, so a stop requested on another thread wakes
 * it. The descriptor that connectLoopback returns belongs to the caller, who has to close it.
 */
#include "assistant/loopback_socket.hpp"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <memory>

namespace vessik::agent::detail {

Fd::~Fd() {
  // A negative value means nothing is owned; connectLoopback uses this to give its socket away.
  if (fd >= 0) ::close(fd);
}

namespace {

int makeEventFd() {
  const int fd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (fd < 0) throw HttpError(HttpError::Kind::cannotConnect, "Could not connect to the server.");
  return fd;
}

bool isLoopback(const sockaddr* addr) {
  if (addr->sa_family == AF_INET) {
    const auto* in = reinterpret_cast<const sockaddr_in*>(addr);
    // In host byte order the top byte is the first number of the address, so all of 127.x.x.x
    // passes.
    return (ntohl(in->sin_addr.s_addr) >> 24) == 127;
  }
  if (addr->sa_family == AF_INET6) {
    const auto* in6 = reinterpret_cast<const sockaddr_in6*>(addr);
    if (IN6_IS_ADDR_LOOPBACK(&in6->sin6_addr)) return true;
    if (IN6_IS_ADDR_V4MAPPED(&in6->sin6_addr)) return in6->sin6_addr.s6_addr[12] == 127;
  }
  return false;
}

}  // namespace

// fd_ is declared before onStop_, so it is opened first and closed last. The callback's destructor
// waits for a callback running on another thread, so the write cannot hit a closed descriptor.
// waitFor does not read the counter back, so the signal stays raised for later waits.
StopSignal::StopSignal(std::stop_token stop)
    : fd_(makeEventFd()), onStop_(stop, [fd = fd_.fd] {
        const std::uint64_t one = 1;
        [[maybe_unused]] auto written = ::write(fd, &one, sizeof one);
      }) {
  if (stop.stop_requested()) throw HttpError(HttpError::Kind::cancelled, "cancelled");
}

void waitFor(int fd, short events, int stopFd, SteadyClock::time_point deadline) {
  for (;;) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - SteadyClock::now())
            .count();
    // Fractions of a millisecond are cut off, so less than one left counts as timed out.
    if (left <= 0) throw HttpError(HttpError::Kind::timedOut, "The request timed out.");
    pollfd fds[2] = {{fd, events, 0}, {stopFd, POLLIN, 0}};
    // The cap keeps the cast to int in range. With 90 seconds left, the first poll returns
    // empty-handed after 60 and the loop waits for the rest.
    const int n = ::poll(fds, 2, static_cast<int>(std::min<long long>(left, 60'000)));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw HttpError(HttpError::Kind::badResponse, "The network connection was lost.");
    // Tested first, so a stop wins when the socket is ready as well.
    if (fds[1].revents) throw HttpError(HttpError::Kind::cancelled, "cancelled");
    // Errors and hang-ups also set revents; the caller's next call on the socket then finds out
    // what happened.
    if (fds[0].revents) return;
  }
}

int connectLoopback(const HttpUrl& url, int stopFd, SteadyClock::time_point deadline) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_NUMERICSERV;
  addrinfo* found = nullptr;
  const std::string port = std::to_string(url.port);
  if (::getaddrinfo(url.host.c_str(), port.c_str(), &hints, &found) != 0 || !found) {
    throw HttpError(HttpError::Kind::cannotConnect,
                    "A server with the specified hostname could not be found.");
  }
  std::unique_ptr<addrinfo, void (*)(addrinfo*)> list(found, ::freeaddrinfo);
  bool sawLoopback = false;
  for (addrinfo* a = list.get(); a; a = a->ai_next) {
    if (!isLoopback(a->ai_addr)) continue;
    sawLoopback = true;
    Fd sock(::socket(a->ai_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (sock.fd < 0) continue;
    if (::connect(sock.fd, a->ai_addr, a->ai_addrlen) != 0) {
      if (errno != EINPROGRESS) continue;
      // A refused connection moves on to the next address, but a time-out or a stop thrown here
      // ends the whole attempt.
      waitFor(sock.fd, POLLOUT, stopFd, deadline);
      int error = 0;
      socklen_t len = sizeof error;
      // Becoming writable only says that the attempt is over; SO_ERROR tells whether it succeeded.
      if (::getsockopt(sock.fd, SOL_SOCKET, SO_ERROR, &error, &len) != 0 || error != 0) continue;
    }
    // The address the socket really reached, not the one asked for.
    sockaddr_storage peer{};
    socklen_t peerLength = sizeof peer;
    if (::getpeername(sock.fd, reinterpret_cast<sockaddr*>(&peer), &peerLength) != 0 ||
        !isLoopback(reinterpret_cast<sockaddr*>(&peer))) {
      throw HttpError(HttpError::Kind::notLoopback, "the connected address is not loopback");
    }
    const int fd = sock.fd;
    // Releases the socket from its guard, which would otherwise close it on return.
    sock.fd = -1;
    return fd;
  }
  // Keeps two failures apart: no loopback address at all, or loopback addresses of which none
  // accepted.
  if (!sawLoopback) {
    throw HttpError(HttpError::Kind::notLoopback, "the host is not a loopback address");
  }
  throw HttpError(HttpError::Kind::cannotConnect, "Could not connect to the server.");
}

std::string requestText(const HttpRequest& request) {
  std::string head = request.method + " " + (request.url.path.empty() ? "/" : request.url.path) +
                     " HTTP/1.1\r\nHost: " + request.url.hostHeader() +
                     "\r\nConnection: close\r\nAccept: application/json\r\n";
  for (const auto& [name, value] : request.headers) head += name + ": " + value + "\r\n";
  // A POST with an empty body still announces a length of 0.
  if (request.method != "GET" || !request.body.empty()) {
    head += "Content-Length: " + std::to_string(request.body.size()) + "\r\n";
  }
  return head + "\r\n" + request.body;
}

void sendAll(int fd, const std::string& text, int stopFd, SteadyClock::time_point deadline) {
  std::size_t sent = 0;
  while (sent < text.size()) {
    // MSG_NOSIGNAL turns a connection closed by the peer into an error instead of a SIGPIPE, which
    // by default ends the process. send may take only part of the text, hence the running count.
    const ssize_t n = ::send(fd, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
    if (n > 0) {
      sent += static_cast<std::size_t>(n);
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
      waitFor(fd, POLLOUT, stopFd, deadline);
    } else {
      throw HttpError(HttpError::Kind::badResponse, "The network connection was lost.");
    }
  }
}

SteadyClock::time_point deadlineAfter(double seconds) {
  // Going through a double keeps fractions, so 0.5 is half a second.
  return SteadyClock::now() +
         std::chrono::duration_cast<SteadyClock::duration>(std::chrono::duration<double>(seconds));
}

}  // namespace vessik::agent::detail
