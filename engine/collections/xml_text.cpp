#include "engine/collections/xml_text.hpp"

#include <unicode/utf8.h>

#include <cmath>

#include "engine/core/file_url.hpp"

namespace vessik::EditorExport {

namespace {

constexpr std::string_view replacement = "\xEF\xBF\xBD";  // U+FFFD

bool allowedInXml(UChar32 c) {
  if (c < 0x20) return c == '\t' || c == '\n' || c == '\r';
  return c != 0xFFFE && c != 0xFFFF;
}

}  // namespace

std::string xmlEscaped(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  const auto* s = reinterpret_cast<const uint8_t*>(text.data());
  const auto length = static_cast<int32_t>(text.size());
  int32_t i = 0;
  while (i < length) {
    const int32_t start = i;
    UChar32 c;
    U8_NEXT(s, i, length, c);
    if (c < 0 || !allowedInXml(c)) {
      out += replacement;
      continue;
    }
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&apos;";
        break;
      default:
        out.append(
            text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(i - start)));
    }
  }
  return out;
}

std::string xmlAttributeEscaped(std::string_view text) {
  const std::string escaped = xmlEscaped(text);
  // A reader turns a raw line feed, tab or carriage return in an attribute into a blank: written
  // as references they read back as themselves, and the editor finds the file by its real name.
  std::string out;
  out.reserve(escaped.size());
  for (const char c : escaped) {
    if (c == '\n') {
      out += "&#10;";
    } else if (c == '\t') {
      out += "&#9;";
    } else if (c == '\r') {
      out += "&#13;";
    } else {
      out += c;
    }
  }
  return out;
}

std::optional<std::int64_t> frameCount(double seconds) {
  if (!std::isfinite(seconds)) return std::nullopt;
  const double frames = std::round(seconds * framesPerSecond);  // halves away from zero
  // FCPXML writes the count times 100; both must stay within 64 bits.
  if (std::fabs(frames) > 9.0e16) return std::nullopt;
  const auto count = static_cast<std::int64_t>(frames);
  return count < 1 ? 1 : count;
}

std::int64_t clipFrames(const Clip& clip) {
  std::optional<std::int64_t> frames;
  if (clip.seconds) frames = frameCount(*clip.seconds);
  return frames ? *frames : *frameCount(defaultSeconds);
}

std::string clipName(const Clip& clip) { return xmlEscaped(clip.url.filename().string()); }

std::string fcpxmlTime(double seconds) {
  const std::int64_t frames = frameCount(seconds).value_or(*frameCount(defaultSeconds));
  return std::to_string(frames * 100) + "/3000s";
}

std::string pathURL(const std::filesystem::path& url) {
  // fileURLString gives "file://" + the encoded absolute path; the host goes between.
  return "file://localhost" + fileURLString(url).substr(7);
}

}  // namespace vessik::EditorExport
