/*
 * Turns the text of command-line arguments into checked values, and answers two file-system needs
 * of the fixtures: escaped mount paths and space figures. The functions share no state; malformed
 * numbers and volumes throw, while a failed space query returns nothing.
 */
#include "tool_args.hpp"

#include <cmath>
#include <stdexcept>
#include <system_error>

namespace fs = std::filesystem;

namespace vessik::app::tool {

std::vector<std::string> splitList(const std::string& text, char by) {
  std::vector<std::string> out;
  std::string part;
  for (char c : text) {
    if (c == by) {
      if (!part.empty()) out.push_back(part);
      part.clear();
    } else {
      part += c;
    }
  }
  // The last part has no separator after it, so it is added here: "a,,b" by ',' gives "a" and "b".
  if (!part.empty()) out.push_back(part);
  return out;
}

double secondsArg(const std::string& text) {
  std::size_t used = 0;
  const double value = std::stod(text, &used);
  // stod stops at the first character it can't use, so "5s" leaves used at 1 of 2; it also accepts
  // "nan" and "inf".
  if (used != text.size() || !std::isfinite(value) || value < 0)
    throw std::invalid_argument("not a number of seconds: " + text);
  return value;
}

std::int64_t bytesArg(const std::string& text) {
  std::size_t used = 0;
  const long long value = std::stoll(text, &used);
  if (used != text.size() || value < 0) throw std::invalid_argument("not a byte count: " + text);
  return value;
}

VolumeArg volumeArg(const std::string& text) {
  const auto eq = text.find('=');
  if (eq == std::string::npos || eq == 0 || eq + 1 == text.size())
    throw std::invalid_argument("expected LABEL=DIR[@UUID]: " + text);
  VolumeArg out{text.substr(0, eq), {}, "U-" + text.substr(0, eq)};
  std::string rest = text.substr(eq + 1);
  // The last '@' splits, so "A=/m/x@y@12" gives /m/x@y and 12; one at either end stays in the
  // folder.
  const auto at = rest.rfind('@');
  if (at != std::string::npos && at > 0 && at + 1 < rest.size()) {
    out.uuid = rest.substr(at + 1);
    rest = rest.substr(0, at);
  }
  out.dir = fs::absolute(rest).lexically_normal();
  return out;
}

// Backslash is escaped too, so a name holding a literal \040 can't be read back as a space.
std::string mountEscaped(const std::string& path) {
  std::string out;
  for (char c : path) {
    if (c == ' ')
      out += "\\040";
    else if (c == '\t')
      out += "\\011";
    else if (c == '\n')
      out += "\\012";
    else if (c == '\\')
      out += "\\134";
    else
      out += c;
  }
  return out;
}

std::optional<std::int64_t> spaceOf(fs::path path, bool total) {
  std::error_code error;
  // A root is its own parent, which ends the climb.
  while (!path.empty() && !fs::exists(path, error) && path != path.parent_path())
    path = path.parent_path();
  const auto info = fs::space(path.empty() ? fs::path("/") : path, error);
  if (error) return std::nullopt;
  return static_cast<std::int64_t>(total ? info.capacity : info.available);
}

}  // namespace vessik::app::tool
