#pragma once
// Texts and numbers laid end to end in one buffer, as the packed manifest entries and prepared
// items hold them: each text is its length (4 bytes) and its bytes.

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace vessik::packed {

inline void appendRaw(std::string& bytes, const void* data, std::size_t n) {
  bytes.append(static_cast<const char*>(data), n);
}

inline void appendText(std::string& bytes, std::string_view text) {
  const auto n = static_cast<std::uint32_t>(text.size());
  appendRaw(bytes, &n, sizeof n);
  bytes += text;
}

/// The text at `at` (a view into the buffer); returns where the next field starts.
inline const char* readText(const char* at, std::string_view& text) {
  std::uint32_t n = 0;
  std::memcpy(&n, at, sizeof n);
  at += sizeof n;
  text = std::string_view(at, n);
  return at + n;
}

template <class T>
const char* readNumber(const char* at, T& value) {
  std::memcpy(&value, at, sizeof value);
  return at + sizeof value;
}

}  // namespace vessik::packed
