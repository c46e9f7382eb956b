/*
 * Turns paths into file URL text and back, and parses integer map keys, with bad input ending in a
 * DecodeError at the given coding path.
 */
#include "engine/core/json_fields.hpp"

#include <charconv>

#include "engine/core/file_url.hpp"

namespace vessik::json {

Value FileURLForm::encode(const std::filesystem::path& v, DateStyle) const {
  return fileURLString(v);
}

std::filesystem::path FileURLForm::decode(const Value& v, const Path& path, DateStyle) const {
  auto url = pathFromFileURL(asString(v, path));
  if (!url) throwCorrupted(path, "Invalid URL string.");
  return *url;
}

namespace detail {

std::optional<std::int64_t> decimalKey(std::string_view text) {
  const bool plus = !text.empty() && text.front() == '+';
  // from_chars accepts a minus but no plus, so the plus is dropped here; the next check keeps
  // "+-5" from reading as -5.
  if (plus) text.remove_prefix(1);
  if (text.empty() || (plus && text.front() == '-')) return std::nullopt;
  std::int64_t n = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), n);
  // "12a" parses as 12 with end left at the "a"; a number beyond int64 sets error.
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return n;
}

void throwBadKey(const Path& path) {
  throw DecodeError(DecodeError::Kind::typeMismatch, path,
                    "Expected Int key but found String key instead.");
}

}  // namespace detail

}  // namespace vessik::json
