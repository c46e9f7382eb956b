/*
 * Hands the body of a loopback HTTP reply to a handler while it is still arriving, and cuts text
 * that comes in pieces into lines. streamLoopbackHttp collects the head up to its blank line,
 * reports the status, and from then on passes each piece through the chunk decoder or the length
 * count. The time limit starts again with each piece received, so it bounds the silence between
 * pieces and not the whole exchange. The decoder and the line splitter keep their state between
 * calls, so a piece may end anywhere.
 */
#include "assistant/loopback_stream.hpp"

#include <poll.h>
#include <sys/socket.h>

#include <cerrno>
#include <optional>

#include "assistant/loopback_socket.hpp"
#include "engine/core/text.hpp"

namespace vessik::agent {

using namespace detail;

namespace {

[[noreturn]] void lost() {
  throw HttpError(HttpError::Kind::badResponse, "The network connection was lost.");
}

[[noreturn]] void unreadable() {
  throw HttpError(HttpError::Kind::badResponse, "The server's reply could not be read.");
}

/// Decodes a chunked body piece by piece.
class ChunkDecoder {
 public:
  /// Passes the data bytes of piece on; false once the last chunk has been read.
  bool feed(std::string_view piece, const std::function<void(std::string_view)>& out) {
    // Fed "5" and CR, then LF and "hel", then "lo", CRLF, "0", CRLF, the first call only stores
    // the digit, the second passes "hel" on with 2 bytes left, and the third passes "lo" and
    // reaches done.
    std::size_t at = 0;
    while (at < piece.size() && state_ != State::done) {
      switch (state_) {
        case State::size: {
          const char c = piece[at++];
          if (c == '\n') {
            startChunk();
          } else if (c != '\r') {
            sizeLine_ += c;
            // Bounds the memory used when a size line never ends.
            if (sizeLine_.size() > 1024) unreadable();
          }
          break;
        }
        case State::data: {
          // A chunk may be longer than the piece; left_ carries the remainder into the next call.
          const std::size_t take = std::min<std::size_t>(left_, piece.size() - at);
          out(piece.substr(at, take));
          at += take;
          left_ -= take;
          if (left_ == 0) state_ = State::dataEnd;
          break;
        }
        case State::dataEnd:
          // The CRLF after a chunk's data.
          if (piece[at++] == '\n') state_ = State::size;
          break;
        case State::done:
          break;
      }
    }
    // Bytes after the last chunk, such as trailers, are left unread.
    return state_ != State::done;
  }
  bool done() const { return state_ == State::done; }

 private:
  // The states run size, data, dataEnd and back to size; a chunk of size zero leads to done
  // instead.
  enum class State { size, data, dataEnd, done };

  void startChunk() {
    // Anything after a semicolon is a chunk extension and is ignored: "1A;x=1" gives 26.
    const std::string hex = trimmed(sizeLine_.substr(0, sizeLine_.find(';')));
    sizeLine_.clear();
    // Fifteen hex digits are 60 bits, so stoull cannot overflow, and the digit test keeps out
    // signs and a "0x" prefix.
    if (hex.empty() || hex.size() > 15 ||
        hex.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
      unreadable();
    left_ = std::stoull(hex, nullptr, 16);
    state_ = left_ == 0 ? State::done : State::data;
  }

  static std::string trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
  }

  State state_ = State::size;
  std::string sizeLine_;
  unsigned long long left_ = 0;
};

/// The digits at the start of text, after blanks.
std::string leadingDigits(const std::string& text) {
  // " 42" followed by CRLF and more headers gives "42"; text that starts with another character
  // gives an empty string, which parseHead refuses.
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  const auto end = text.find_first_not_of("0123456789", first);
  return text.substr(first, end == std::string::npos ? std::string::npos : end - first);
}

struct Head {
  int status = 0;
  bool chunked = false;
  // Unset when the reply is chunked or names no length; a body that has neither runs until the
  // server closes.
  std::optional<unsigned long long> length;
};

Head parseHead(const std::string& head) {
  if (!startsWith(head, "HTTP/1.")) lost();
  Head out;
  const auto space = head.find(' ');
  // Makes sure that three characters follow the space before they are taken as the status.
  if (space == std::string::npos || space + 4 > head.size()) unreadable();
  const std::string code = head.substr(space + 1, 3);
  if (code.find_first_not_of("0123456789") != std::string::npos) unreadable();
  out.status = std::stoi(code);
  const std::string lower = asciiLower(head);
  out.chunked = lower.find("\r\ntransfer-encoding: chunked") != std::string::npos;
  if (auto at = lower.find("\r\ncontent-length:"); at != std::string::npos && !out.chunked) {
    const std::string digits = leadingDigits(lower.substr(at + 17));
    // Eighteen digits always fit in 64 bits, so the conversion cannot overflow.
    if (digits.empty() || digits.size() > 18) unreadable();
    out.length = std::stoull(digits);
  }
  return out;
}

}  // namespace

void streamLoopbackHttp(const HttpRequest& request, const StreamHandlers& handlers,
                        std::stop_token stop) {
  if (request.url.scheme != "http")
    throw HttpError(HttpError::Kind::cannotConnect, "unsupported URL");
  StopSignal stopSignal(stop);
  auto deadline = deadlineAfter(request.timeoutSeconds);
  Fd sock(connectLoopback(request.url, stopSignal.fd(), deadline));
  sendAll(sock.fd, requestText(request), stopSignal.fd(), deadline);
  // Time spent connecting and sending is not taken from the wait for the first bytes.
  deadline = deadlineAfter(request.timeoutSeconds);

  constexpr std::size_t headLimit = 64 * 1024;
  std::string head;
  std::optional<Head> parsed;
  ChunkDecoder chunks;
  unsigned long long received = 0;

  // Must run only once parsed is set, since it reads the framing from there.
  auto body = [&](std::string_view piece) {
    if (piece.empty()) return;
    if (parsed->chunked) {
      chunks.feed(piece, [&](std::string_view data) {
        if (!data.empty()) handlers.bytes(data);
      });
      return;
    }
    // Cutting to the remainder keeps received from passing the length, so the subtraction cannot
    // wrap: with 8 of 10 bytes received, a piece of 5 is cut to 2.
    if (parsed->length) piece = piece.substr(0, *parsed->length - received);
    received += piece.size();
    if (!piece.empty()) handlers.bytes(piece);
  };
  auto ended = [&] {
    if (!parsed) return false;
    if (parsed->chunked) return chunks.done();
    // A length of 0 is complete as soon as the head is parsed, without another read. With no
    // length this stays false, and only a close ends the loop.
    return parsed->length && received >= *parsed->length;
  };

  char buffer[16384];
  while (!ended()) {
    const ssize_t n = ::recv(sock.fd, buffer, sizeof buffer, 0);
    if (n > 0) {
      deadline = deadlineAfter(request.timeoutSeconds);
      std::string_view piece(buffer, static_cast<std::size_t>(n));
      if (!parsed) {
        head.append(piece);
        // The whole head is searched again each time, because the blank line may be split between
        // two reads.
        const auto end = head.find("\r\n\r\n");
        if (end == std::string::npos) {
          if (head.size() > headLimit) unreadable();
          continue;
        }
        // The two extra characters keep the CRLF that ends the last header line.
        parsed = parseHead(head.substr(0, end + 2));
        if (handlers.status) handlers.status(parsed->status);
        // The read that completes the head may already hold the start of the body. It is copied
        // out before head is cleared, and goes on only after the status was reported.
        const std::string rest = head.substr(end + 4);
        head.clear();
        body(rest);
      } else {
        body(piece);
      }
    } else if (n == 0) {
      // A close ends a body without a length; anything else is cut short.
      if (!parsed || parsed->chunked || parsed->length) lost();
      return;
    } else if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) {
      waitFor(sock.fd, POLLIN, stopSignal.fd(), deadline);
    } else {
      lost();
    }
  }
}

void LineSplitter::feed(std::string_view piece, const Line& line) {
  std::size_t start = 0;
  for (std::size_t i = 0; i < piece.size(); ++i) {
    const char c = piece[i];
    if (c != '\n' && c != '\r') continue;
    // For "a" and CR in one piece and LF, "b", LF in the next, the lines are "a" and "b"; without
    // this test an empty line would appear between them.
    if (c == '\n' && afterReturn_ && i == start) {
      // The "\n" of a "\r\n" whose "\r" ended the line before.
      afterReturn_ = false;
      start = i + 1;
      continue;
    }
    afterReturn_ = c == '\r';
    const std::string_view tail = piece.substr(start, i - start);
    // A line over the limit is dropped whole, not shortened.
    if (!overlong_ && pending_.size() + tail.size() <= maxLength_) {
      if (pending_.empty()) {
        // A line that lies within one piece is passed on without copying. The view points into the
        // caller's piece, or else into pending_, which is cleared next, so the handler must copy
        // what it wants to keep.
        line(tail);
      } else {
        pending_.append(tail);
        line(pending_);
      }
    }
    pending_.clear();
    overlong_ = false;
    start = i + 1;
  }
  if (start < piece.size()) {
    afterReturn_ = false;
    const std::string_view rest = piece.substr(start);
    if (!overlong_ && pending_.size() + rest.size() <= maxLength_) {
      pending_.append(rest);
    } else {
      // Frees what was stored of an overlong line; the rest of it is skipped up to the next line
      // end.
      pending_.clear();
      pending_.shrink_to_fit();
      overlong_ = true;
    }
  }
}

void LineSplitter::finish(const Line& line) {
  // Reports a last line that had no line end. The resets below make the splitter ready for new
  // text.
  if (!overlong_ && !pending_.empty()) line(pending_);
  pending_.clear();
  overlong_ = false;
  afterReturn_ = false;
}

}  // namespace vessik::agent
