#include "assistant/loopback_http.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>

#include "engine/core/text.hpp"

namespace vessik::agent {

std::optional<HttpUrl> HttpUrl::parse(const std::string& text) {
  HttpUrl url;
  const auto colon = text.find("://");
  if (colon == std::string::npos || colon == 0) return std::nullopt;
  url.scheme = asciiLower(text.substr(0, colon));
  std::string rest = text.substr(colon + 3);
  const auto slash = rest.find('/');
  std::string authority = rest.substr(0, slash);
  url.path = slash == std::string::npos ? "" : rest.substr(slash);
  if (authority.find('@') != std::string::npos) return std::nullopt;
  std::string portText;
  if (!authority.empty() && authority.front() == '[') {
    const auto close = authority.find(']');
    if (close == std::string::npos) return std::nullopt;
    url.host = authority.substr(1, close - 1);
    url.bracketed = true;
    std::string after = authority.substr(close + 1);
    if (!after.empty()) {
      if (after.front() != ':') return std::nullopt;
      portText = after.substr(1);
    }
  } else {
    const auto c = authority.rfind(':');
    // An unbracketed IPv6 literal has several colons: it is the host, with no port.
    if (c != std::string::npos && authority.find(':') == c) {
      url.host = authority.substr(0, c);
      portText = authority.substr(c + 1);
    } else {
      url.host = authority;
    }
  }
  if (url.scheme == "https") url.port = 443;
  if (!portText.empty()) {
    if (portText.size() > 5 || portText.find_first_not_of("0123456789") != std::string::npos) {
      return std::nullopt;
    }
    url.port = std::stoi(portText);
    if (url.port < 1 || url.port > 65535) return std::nullopt;
  }
  return url;
}

HttpUrl HttpUrl::appending(const std::string& component) const {
  HttpUrl out = *this;
  if (out.path.empty() || out.path.back() != '/') out.path += "/";
  out.path += component;
  return out;
}

std::string HttpUrl::hostHeader() const {
  std::string h = (bracketed || host.find(':') != std::string::npos) ? "[" + host + "]" : host;
  return h + ":" + std::to_string(port);
}

namespace {

using Clock = std::chrono::steady_clock;

struct Fd {
  int fd = -1;
  explicit Fd(int f) : fd(f) {}
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
};

bool isLoopback(const sockaddr* addr) {
  if (addr->sa_family == AF_INET) {
    const auto* in = reinterpret_cast<const sockaddr_in*>(addr);
    return (ntohl(in->sin_addr.s_addr) >> 24) == 127;
  }
  if (addr->sa_family == AF_INET6) {
    const auto* in6 = reinterpret_cast<const sockaddr_in6*>(addr);
    if (IN6_IS_ADDR_LOOPBACK(&in6->sin6_addr)) return true;
    if (IN6_IS_ADDR_V4MAPPED(&in6->sin6_addr)) return in6->sin6_addr.s6_addr[12] == 127;
  }
  return false;
}

/// Waits until fd is ready for events, the stop is signalled or the deadline passes.
void waitFor(int fd, short events, int stopFd, Clock::time_point deadline) {
  for (;;) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) throw HttpError(HttpError::Kind::timedOut, "The request timed out.");
    pollfd fds[2] = {{fd, events, 0}, {stopFd, POLLIN, 0}};
    const int n = ::poll(fds, 2, static_cast<int>(std::min<long long>(left, 60'000)));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw HttpError(HttpError::Kind::badResponse, "The network connection was lost.");
    if (fds[1].revents) throw HttpError(HttpError::Kind::cancelled, "cancelled");
    if (fds[0].revents) return;
  }
}

int connectLoopback(const HttpUrl& url, int stopFd, Clock::time_point deadline) {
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
      waitFor(sock.fd, POLLOUT, stopFd, deadline);
      int error = 0;
      socklen_t len = sizeof error;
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
    sock.fd = -1;
    return fd;
  }
  if (!sawLoopback) {
    throw HttpError(HttpError::Kind::notLoopback, "the host is not a loopback address");
  }
  throw HttpError(HttpError::Kind::cannotConnect, "Could not connect to the server.");
}

std::string decodeChunked(const std::string& body) {
  std::string out;
  std::size_t pos = 0;
  for (;;) {
    const auto lineEnd = body.find("\r\n", pos);
    if (lineEnd == std::string::npos) break;
    const std::string sizeText = body.substr(pos, lineEnd - pos);
    std::size_t size = 0;
    try {
      size = std::stoul(sizeText, nullptr, 16);
    } catch (const std::exception&) {
      throw HttpError(HttpError::Kind::badResponse, "The server's reply could not be read.");
    }
    pos = lineEnd + 2;
    if (size == 0) return out;
    if (pos + size > body.size()) break;
    out.append(body, pos, size);
    pos += size + 2;
  }
  throw HttpError(HttpError::Kind::badResponse, "The server's reply could not be read.");
}

}  // namespace

HttpResponse sendLoopbackHttp(const HttpRequest& request, std::stop_token stop) {
  if (request.url.scheme != "http") {
    throw HttpError(HttpError::Kind::cannotConnect, "unsupported URL");
  }
  const auto deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                           std::chrono::duration<double>(request.timeoutSeconds));
  Fd stopFd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
  if (stopFd.fd < 0)
    throw HttpError(HttpError::Kind::cannotConnect, "Could not connect to the server.");
  std::stop_callback onStop(stop, [fd = stopFd.fd] {
    const uint64_t one = 1;
    [[maybe_unused]] auto written = ::write(fd, &one, sizeof one);
  });
  if (stop.stop_requested()) throw HttpError(HttpError::Kind::cancelled, "cancelled");

  Fd sock(connectLoopback(request.url, stopFd.fd, deadline));

  std::string head = request.method + " " + (request.url.path.empty() ? "/" : request.url.path) +
                     " HTTP/1.1\r\nHost: " + request.url.hostHeader() +
                     "\r\nConnection: close\r\nAccept: application/json\r\n";
  for (const auto& [name, value] : request.headers) head += name + ": " + value + "\r\n";
  if (request.method != "GET" || !request.body.empty()) {
    head += "Content-Length: " + std::to_string(request.body.size()) + "\r\n";
  }
  const std::string out = head + "\r\n" + request.body;
  std::size_t sent = 0;
  while (sent < out.size()) {
    const ssize_t n = ::send(sock.fd, out.data() + sent, out.size() - sent, MSG_NOSIGNAL);
    if (n > 0) {
      sent += static_cast<std::size_t>(n);
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
      waitFor(sock.fd, POLLOUT, stopFd.fd, deadline);
    } else {
      throw HttpError(HttpError::Kind::badResponse, "The network connection was lost.");
    }
  }

  std::string in;
  constexpr std::size_t headerAllowance = 64 * 1024;
  char buffer[16384];
  for (;;) {
    const ssize_t n = ::recv(sock.fd, buffer, sizeof buffer, 0);
    if (n > 0) {
      in.append(buffer, static_cast<std::size_t>(n));
      if (in.size() > maxResponseBytes + headerAllowance) {
        throw HttpError(HttpError::Kind::tooLarge, "The server's reply is too large.");
      }
    } else if (n == 0) {
      break;
    } else if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) {
      waitFor(sock.fd, POLLIN, stopFd.fd, deadline);
    } else {
      throw HttpError(HttpError::Kind::badResponse, "The network connection was lost.");
    }
  }

  const auto headEnd = in.find("\r\n\r\n");
  if (headEnd == std::string::npos || !startsWith(in, "HTTP/1.")) {
    throw HttpError(HttpError::Kind::badResponse, "The network connection was lost.");
  }
  HttpResponse response;
  const auto space = in.find(' ');
  try {
    response.status = std::stoi(in.substr(space + 1, 3));
  } catch (const std::exception&) {
    throw HttpError(HttpError::Kind::badResponse, "The server's reply could not be read.");
  }
  const std::string headers = asciiLower(in.substr(0, headEnd));
  response.body = in.substr(headEnd + 4);
  if (headers.find("\r\ntransfer-encoding: chunked") != std::string::npos) {
    response.body = decodeChunked(response.body);
  } else if (auto at = headers.find("\r\ncontent-length:"); at != std::string::npos) {
    std::size_t length = 0;
    try {
      length = std::stoul(headers.substr(at + 17));
    } catch (const std::exception&) {
      throw HttpError(HttpError::Kind::badResponse, "The server's reply could not be read.");
    }
    if (response.body.size() < length) {
      throw HttpError(HttpError::Kind::badResponse, "The network connection was lost.");
    }
    response.body.resize(length);
  }
  if (response.body.size() > maxResponseBytes) {
    throw HttpError(HttpError::Kind::tooLarge, "The server's reply is too large.");
  }
  return response;
}

}  // namespace vessik::agent
