/*
 * Turns a path into a file URL and back, byte by byte, so that a name that is not ASCII, or not
 * even valid UTF-8, survives the round trip. Both ways work on text alone and never ask whether
 * the path exists.
 */
#include "engine/core/file_url.hpp"

#include <cstring>

namespace vessik {

namespace {

bool allowedInPath(unsigned char c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  // strchr also finds the string's closing NUL, so a zero byte has to be ruled out first.
  return c != 0 && std::strchr("-._~!$&'()*+,;=:@/", c) != nullptr;
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::string fileURLString(const std::filesystem::path& path) {
  std::error_code ec;
  std::filesystem::path absolute = path.is_absolute() ? path : std::filesystem::absolute(path, ec);
  // When the working directory cannot be had, the path is written as it was given.
  if (ec) absolute = path;
  static const char* hex = "0123456789ABCDEF";
  std::string out = "file://";
  // Unsigned bytes keep the shift below from giving a negative index: 0xC3 becomes %C3.
  for (unsigned char c : absolute.string()) {
    if (allowedInPath(c)) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

std::optional<std::filesystem::path> pathFromFileURL(std::string_view text) {
  std::string_view encoded = text;
  if (text.substr(0, 7) == "file://") {
    std::string_view rest = text.substr(7);
    std::size_t slash = rest.find('/');
    if (slash == std::string_view::npos) return std::nullopt;
    std::string_view host = rest.substr(0, slash);
    if (!host.empty() && host != "localhost") return std::nullopt;
    encoded = rest.substr(slash);
  }
  if (encoded.empty() || encoded.front() != '/') return std::nullopt;
  std::string decoded;
  decoded.reserve(encoded.size());
  for (std::size_t i = 0; i < encoded.size(); ++i) {
    if (encoded[i] != '%') {
      decoded += encoded[i];
      continue;
    }
    // An escape needs two characters after the percent sign, so "/a%4" is refused here.
    if (i + 2 >= encoded.size()) return std::nullopt;
    int high = hexValue(encoded[i + 1]);
    int low = hexValue(encoded[i + 2]);
    if (high < 0 || low < 0) return std::nullopt;
    char c = static_cast<char>(high * 16 + low);
    if (c == '\0') return std::nullopt;
    decoded += c;
    i += 2;
  }
  if (decoded.find('\0') != std::string::npos) return std::nullopt;  // a raw NUL in the text
  return std::filesystem::path(decoded);
}

}  // namespace vessik
