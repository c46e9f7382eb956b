/*
 * Carries out one complete HTTP exchange over a loopback socket, and splits and extends the URLs
 * it is given. sendLoopbackHttp sets one deadline and one stop signal at the start and shares them
 * between connecting, sending and waiting for data. It gathers bytes until the server closes the
 * connection, which the request asks for with "Connection: close", and only then reads the status
 * and headers. The body is finally unchunked, cut to its announced length, or taken as it stands.
 */
#include "assistant/loopback_http.hpp"

#include <poll.h>
#include <sys/socket.h>

#include <cerrno>

#include "assistant/loopback_socket.hpp"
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
  // User names and passwords before the host are not supported, so such a URL is rejected.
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
    // At most five digits reach stoi, so it can neither throw nor overflow; the range test then
    // drops 0 and 65536 to 99999.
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
  // Exactly one slash joins the parts: an empty path gives "/api/tags", and "/v1" and "/v1/" both
  // give "/v1/api/tags".
  if (out.path.empty() || out.path.back() != '/') out.path += "/";
  out.path += component;
  return out;
}

std::string HttpUrl::hostHeader() const {
  // The colons of an IPv6 host need brackets to stand apart from the port: "::1" with port 11434
  // becomes "[::1]:11434".
  std::string h = (bracketed || host.find(':') != std::string::npos) ? "[" + host + "]" : host;
  return h + ":" + std::to_string(port);
}

namespace {

using namespace detail;

std::string decodeChunked(const std::string& body) {
  // Take "5", CRLF, "hello", CRLF, "0", CRLF: the size line ends at 1, the data starts at 3, and
  // the next size line is at 3 + 5 + 2 = 10, where the zero ends the body. Running out of bytes
  // before a zero chunk is an error, so a cut-off body is not returned as whole.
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
  const auto deadline = deadlineAfter(request.timeoutSeconds);
  StopSignal stopSignal(stop);
  Fd sock(connectLoopback(request.url, stopSignal.fd(), deadline));
  sendAll(sock.fd, requestText(request), stopSignal.fd(), deadline);

  std::string in;
  constexpr std::size_t headerAllowance = 64 * 1024;
  char buffer[16384];
  for (;;) {
    const ssize_t n = ::recv(sock.fd, buffer, sizeof buffer, 0);
    if (n > 0) {
      in.append(buffer, static_cast<std::size_t>(n));
      // A coarse bound that stops reading early, with room for the headers. The exact limit is
      // applied to the decoded body at the end.
      if (in.size() > maxResponseBytes + headerAllowance) {
        throw HttpError(HttpError::Kind::tooLarge, "The server's reply is too large.");
      }
    } else if (n == 0) {
      break;
    } else if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) {
      // The socket is non-blocking, so reading is tried first and waiting follows only when
      // nothing is there.
      waitFor(sock.fd, POLLIN, stopSignal.fd(), deadline);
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
    // In "HTTP/1.1 200 OK" the space is at 8, and the three characters from 9 on are the status.
    response.status = std::stoi(in.substr(space + 1, 3));
  } catch (const std::exception&) {
    throw HttpError(HttpError::Kind::badResponse, "The server's reply could not be read.");
  }
  const std::string headers = asciiLower(in.substr(0, headEnd));
  response.body = in.substr(headEnd + 4);
  // The leading CRLF in the pattern ties the match to the start of a header line. Chunked coding
  // is tested first and wins over a content length.
  if (headers.find("\r\ntransfer-encoding: chunked") != std::string::npos) {
    response.body = decodeChunked(response.body);
  } else if (auto at = headers.find("\r\ncontent-length:"); at != std::string::npos) {
    std::size_t length = 0;
    try {
      // 17 is the length of the pattern with its CRLF and colon. stoul skips the blanks and stops
      // at the end of the digits, so the headers that follow do no harm.
      length = std::stoul(headers.substr(at + 17));
    } catch (const std::exception&) {
      throw HttpError(HttpError::Kind::badResponse, "The server's reply could not be read.");
    }
    if (response.body.size() < length) {
      throw HttpError(HttpError::Kind::badResponse, "The network connection was lost.");
    }
    // Bytes beyond the announced length are dropped.
    response.body.resize(length);
  }
  if (response.body.size() > maxResponseBytes) {
    throw HttpError(HttpError::Kind::tooLarge, "The server's reply is too large.");
  }
  return response;
}

}  // namespace vessik::agent
