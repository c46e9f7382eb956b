#pragma once
// A streamed HTTP exchange with the local model server, under the same loopback rules as
// sendLoopbackHttp (no proxy, a 3xx never followed, the connected address checked): the status
// first, then the body's bytes as they arrive (chunked bodies decoded on the way), with no limit
// on the total and a time-out only for silence.

#include <cstddef>
#include <functional>
#include <stop_token>
#include <string>
#include <string_view>

#include "assistant/loopback_http.hpp"

namespace vessik::agent {

struct StreamHandlers {
  /// Called once with the reply's status, before any body byte. May throw to end the exchange.
  std::function<void(int status)> status;
  /// Called with each piece of the body as it arrives. May throw to end the exchange.
  std::function<void(std::string_view bytes)> bytes;
};

/// Sends request and streams its reply to handlers. request.timeoutSeconds is the longest
/// silence allowed (connecting, and between any two reads), not a limit on the whole exchange.
/// Returns when the body has ended; throws HttpError for a transport failure, a body cut short
/// (mid-chunk or before its Content-Length), a silence past the time-out, or a stop (at once).
void streamLoopbackHttp(const HttpRequest& request, const StreamHandlers& handlers,
                        std::stop_token stop = {});

/// Splits a byte stream into lines ending at "\n", "\r\n" or "\r", across pieces. A line longer
/// than maxLength is dropped without being held.
class LineSplitter {
 public:
  using Line = std::function<void(std::string_view line)>;

  explicit LineSplitter(std::size_t maxLength = 1024 * 1024) : maxLength_(maxLength) {}

  /// Calls line for every line that piece ends (empty lines included).
  void feed(std::string_view piece, const Line& line);
  /// Calls line for a last line without an ending, if any.
  void finish(const Line& line);

 private:
  std::string pending_;
  std::size_t maxLength_;
  bool overlong_ = false;     // the line in progress passed maxLength: dropped
  bool afterReturn_ = false;  // the last byte seen was "\r": a "\n" next belongs to it
};

}  // namespace vessik::agent
