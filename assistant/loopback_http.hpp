#pragma once
// A minimal HTTP/1.1 client that only ever talks to this computer: plain HTTP, no proxy (proxy
// variables are never read), no redirects (a 3xx is returned like any other status), and every
// address it connects to must be a loopback address, checked on the connected socket itself.

#include <cstddef>
#include <optional>
#include <stdexcept>
#include <stop_token>
#include <string>
#include <utility>
#include <vector>

namespace vessik::agent {

struct HttpUrl {
  std::string scheme;  // lower case
  std::string host;    // as written, IPv6 without brackets
  bool bracketed = false;
  int port = 80;
  std::string path;  // "" or starting with "/"

  /// Nothing when the text is not scheme://host[:port][/path].
  static std::optional<HttpUrl> parse(const std::string& text);
  /// The URL with a path component appended ("api/tags" -> ".../api/tags").
  HttpUrl appending(const std::string& component) const;
  std::string hostHeader() const;
};

struct HttpRequest {
  std::string method = "GET";
  HttpUrl url;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  double timeoutSeconds = 10;  // the whole exchange, from connecting to the last byte
};

struct HttpResponse {
  int status = 0;
  std::string body;
};

/// A transport failure: no connection, time-out, stop, a malformed or oversized reply.
struct HttpError : std::runtime_error {
  enum class Kind { cannotConnect, timedOut, cancelled, badResponse, tooLarge, notLoopback };
  HttpError(Kind kind, const std::string& message) : std::runtime_error(message), kind(kind) {}
  Kind kind;
};

/// Replies longer than this are refused.
inline constexpr std::size_t maxResponseBytes = 8 * 1024 * 1024;

/// Sends one request and reads the whole reply. Throws HttpError; a stop requested on the token
/// aborts the exchange at once.
HttpResponse sendLoopbackHttp(const HttpRequest& request, std::stop_token stop = {});

}  // namespace vessik::agent
