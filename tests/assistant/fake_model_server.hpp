#pragma once
// A fake local model server for tests: binds 127.0.0.1 on a free port, records each request and
// plays scripted replies (status and body, a reply that hangs until released, a closed
// connection). Never reaches beyond loopback.

#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vessik::agent::test {

class FakeModelServer {
 public:
  struct Reply {
    int status = 200;
    std::string body{};
    bool hang = false;   // hold the connection open without a reply until release()
    bool close = false;  // close the connection without a reply
    // A streamed reply: the body sent chunked, one HTTP chunk per element (body is unused).
    std::vector<std::string> chunks{};
    bool cutShort = false;         // stream: close without the last chunk
    bool silentAfterHead = false;  // stream: send the head, then nothing until release()
    std::string raw{};             // sent exactly as it is, in place of everything above
  };
  struct Request {
    std::string method;
    std::string path;
    std::string head;  // the request line and headers
    std::string body;
  };

  FakeModelServer();
  ~FakeModelServer();
  FakeModelServer(const FakeModelServer&) = delete;
  FakeModelServer& operator=(const FakeModelServer&) = delete;

  int port() const { return port_; }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }

  /// The reply for every request to path from now on ("/api/tags", "/api/chat").
  void reply(const std::string& path, Reply reply);
  /// A reply for the next request to path only, before the standing one.
  void replyOnce(const std::string& path, Reply reply);
  /// Lets every hanging reply finish (with its status and body).
  void release();
  std::vector<Request> requests() const;
  /// Blocks until at least n requests have arrived.
  void waitForRequests(std::size_t n) const;

  /// A tags body listing these models.
  static std::string tags(const std::vector<std::string>& names);
  /// Lines of JSON joined with "\n", for a streamed reply.
  static std::string lines(const std::vector<std::string>& jsonLines);
  /// A chat body whose message content is text.
  static std::string chat(const std::string& content);

 private:
  void acceptLoop();
  void serve(int fd);

  int listenFd_ = -1;
  int port_ = 0;
  bool stopping_ = false;
  bool released_ = false;
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::map<std::string, Reply> standing_;
  std::map<std::string, std::deque<Reply>> once_;
  std::vector<Request> requests_;
  std::vector<std::thread> workers_;
  std::thread acceptor_;
};

}  // namespace vessik::agent::test
