/*
 * Accepts connections on one thread and gives each its own worker, which reads a single request,
 * records it, picks a reply, sends it and closes the socket. Test threads and workers share the
 * scripted replies, the request log and the stop and release flags, all under one mutex. One
 * condition variable announces both a new request and a release, so waiters test their own
 * condition. Shutting down depends on order: waiting workers are let go first, then the acceptor
 * ends, and only then are the workers joined.
 */
#include "tests/assistant/fake_model_server.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <stdexcept>

#include "engine/core/json.hpp"

namespace vessik::agent::test {

FakeModelServer::FakeModelServer() {
  listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the kernel choose a free port, which getsockname reads back below. Tests running
  // side by side therefore don't clash.
  addr.sin_port = 0;
  if (listenFd_ < 0 || ::bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      ::listen(listenFd_, 64) != 0) {
    throw std::runtime_error("fake model server: cannot listen on 127.0.0.1");
  }
  socklen_t len = sizeof addr;
  ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&addr), &len);
  port_ = ntohs(addr.sin_port);
  // Started last, since the new thread uses the listening socket at once.
  acceptor_ = std::thread([this] { acceptLoop(); });
}

FakeModelServer::~FakeModelServer() {
  {
    // Both flags change under the mutex, so a worker about to wait can't miss the wake-up.
    // Releasing matters too: a worker still holding a reply would never be joined.
    std::lock_guard lock(mutex_);
    stopping_ = true;
    released_ = true;
  }
  changed_.notify_all();
  ::shutdown(listenFd_, SHUT_RDWR);
  // The shutdown above wakes the acceptor from its poll. It is joined before the socket is closed,
  // so it can't use a descriptor number that has been reused, and before the loop over workers_,
  // which it alone appends to.
  acceptor_.join();
  ::close(listenFd_);
  for (auto& w : workers_) w.join();
}

void FakeModelServer::acceptLoop() {
  for (;;) {
    pollfd p{listenFd_, POLLIN, 0};
    ::poll(&p, 1, -1);
    {
      std::lock_guard lock(mutex_);
      // Checked after each wake-up, because the shutdown makes poll return just as a new
      // connection does.
      if (stopping_) return;
    }
    const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    std::lock_guard lock(mutex_);
    workers_.emplace_back([this, fd] { serve(fd); });
  }
}

void FakeModelServer::serve(int fd) {
  std::string in;
  char buffer[65536];
  std::size_t headEnd = std::string::npos;
  std::size_t length = 0;
  // Reads until the head and the announced body are both complete, as a request may arrive in
  // several pieces. Without a Content-Length the length stays 0, so a GET is complete at its blank
  // line.
  while (true) {
    if (headEnd == std::string::npos) {
      headEnd = in.find("\r\n\r\n");
      if (headEnd != std::string::npos) {
        std::string lower = in.substr(0, headEnd);
        // Header names are case-insensitive, so the search runs on a lowered copy and the recorded
        // head keeps its spelling.
        for (auto& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        auto at = lower.find("content-length:");
        // 15 is the length of "content-length:". stoul skips the space that follows, so
        // "content-length: 42" gives 42.
        if (at != std::string::npos) length = std::stoul(lower.substr(at + 15));
      }
    }
    if (headEnd != std::string::npos && in.size() >= headEnd + 4 + length) break;
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    // The client went away before its request was complete, so nothing is recorded or answered.
    if (n <= 0) {
      ::close(fd);
      return;
    }
    in.append(buffer, static_cast<std::size_t>(n));
  }
  Request request;
  request.head = in.substr(0, headEnd);
  request.body = in.substr(headEnd + 4, length);
  // For "GET /api/tags HTTP/1.1" the spaces are at 3 and 13, so the path is the 9 characters from
  // 4.
  const auto firstSpace = request.head.find(' ');
  const auto secondSpace = request.head.find(' ', firstSpace + 1);
  request.method = request.head.substr(0, firstSpace);
  request.path = request.head.substr(firstSpace + 1, secondSpace - firstSpace - 1);

  // Used when a path has neither a queued nor a standing reply. A queued one goes first and is
  // used up.
  Reply reply{404, "404 page not found"};
  {
    std::unique_lock lock(mutex_);
    requests_.push_back(request);
    auto& queue = once_[request.path];
    if (!queue.empty()) {
      reply = queue.front();
      queue.pop_front();
    } else if (auto it = standing_.find(request.path); it != standing_.end()) {
      reply = it->second;
    }
    changed_.notify_all();
    // The request is already recorded and announced, so waitForRequests sees it while its reply
    // hangs. Waiting gives up the mutex, so other connections are still served.
    if (reply.hang) changed_.wait(lock, [this] { return released_; });
  }
  auto sendText = [fd](const std::string& out) {
    std::size_t sent = 0;
    while (sent < out.size()) {
      // send may take only part of the text, hence the loop. MSG_NOSIGNAL turns a client that has
      // hung up into an error return instead of a SIGPIPE that would end the test process.
      const ssize_t n = ::send(fd, out.data() + sent, out.size() - sent, MSG_NOSIGNAL);
      if (n <= 0) return false;
      sent += static_cast<std::size_t>(n);
    }
    return true;
  };
  if (!reply.raw.empty()) {
    sendText(reply.raw);
  } else if (!reply.close && (!reply.chunks.empty() || reply.silentAfterHead)) {
    bool open = sendText("HTTP/1.1 " + std::to_string(reply.status) +
                         " Status\r\nContent-Type: application/x-ndjson\r\n"
                         "Transfer-Encoding: chunked\r\nConnection: close\r\n\r\n");
    if (reply.silentAfterHead) {
      std::unique_lock lock(mutex_);
      changed_.wait(lock, [this] { return released_; });
    }
    for (const auto& chunk : reply.chunks) {
      char size[32];
      // A chunk is its size in hex, then its bytes: "half" goes out as "4", "half", each followed
      // by CRLF. An empty element would read as the closing chunk.
      std::snprintf(size, sizeof size, "%zx\r\n", chunk.size());
      open = open && sendText(size + chunk + "\r\n");
    }
    // The zero-size chunk marks a complete body. Leaving it out is how cutShort makes the client
    // see a broken stream.
    if (open && !reply.cutShort) sendText("0\r\n\r\n");
  } else if (!reply.close) {
    std::string out = "HTTP/1.1 " + std::to_string(reply.status) +
                      " Status\r\nContent-Type: application/json\r\nContent-Length: " +
                      std::to_string(reply.body.size()) + "\r\nConnection: close\r\n\r\n" +
                      reply.body;
    std::size_t sent = 0;
    while (sent < out.size()) {
      const ssize_t n = ::send(fd, out.data() + sent, out.size() - sent, MSG_NOSIGNAL);
      if (n <= 0) break;
      sent += static_cast<std::size_t>(n);
    }
  }
  ::close(fd);
}

void FakeModelServer::reply(const std::string& path, Reply reply) {
  std::lock_guard lock(mutex_);
  standing_[path] = std::move(reply);
}

void FakeModelServer::replyOnce(const std::string& path, Reply reply) {
  std::lock_guard lock(mutex_);
  // Several replies for one path are played in the order they were added.
  once_[path].push_back(std::move(reply));
}

void FakeModelServer::release() {
  {
    std::lock_guard lock(mutex_);
    // Stays set, so replies scripted to hang after this no longer wait.
    released_ = true;
  }
  changed_.notify_all();
}

std::vector<FakeModelServer::Request> FakeModelServer::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

void FakeModelServer::waitForRequests(std::size_t n) const {
  std::unique_lock lock(mutex_);
  // There is no time limit: a request that never comes blocks the test here.
  changed_.wait(lock, [&] { return requests_.size() >= n; });
}

std::string FakeModelServer::tags(const std::vector<std::string>& names) {
  json::Value models = json::Value::array();
  for (const auto& n : names) models.push_back(json::Value{{"name", n}, {"size", 1}});
  return json::writeCompact(json::Value{{"models", models}});
}

std::string FakeModelServer::lines(const std::vector<std::string>& jsonLines) {
  std::string out;
  for (const auto& line : jsonLines) out += line + "\n";
  return out;
}

std::string FakeModelServer::chat(const std::string& content) {
  json::Value message = json::Value::object();
  message["role"] = "assistant";
  message["content"] = content;
  json::Value body = json::Value::object();
  body["model"] = "llama3.2:3b";
  body["message"] = message;
  body["done"] = true;
  return json::writeCompact(body);
}

}  // namespace vessik::agent::test
