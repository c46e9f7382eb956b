#pragma once
// Walking UTF-8 text by code point, for the collections' letter rules. Invalid bytes are skipped.

#include <unicode/utf8.h>

#include <string>
#include <string_view>
#include <vector>

namespace vessik::Collections {

/// One code point of a text and where its bytes lie.
struct CodePoint {
  UChar32 value;
  std::size_t offset;
  std::size_t length;
};

inline std::vector<CodePoint> codePoints(std::string_view text) {
  std::vector<CodePoint> out;
  const auto* s = reinterpret_cast<const uint8_t*>(text.data());
  const auto length = static_cast<int32_t>(text.size());
  int32_t i = 0;
  while (i < length) {
    const int32_t start = i;
    UChar32 c;
    U8_NEXT(s, i, length, c);
    if (c >= 0) {
      out.push_back({c, static_cast<std::size_t>(start), static_cast<std::size_t>(i - start)});
    }
  }
  return out;
}

inline void appendUtf8(std::string& out, UChar32 c) {
  char buffer[U8_MAX_LENGTH];
  int32_t length = 0;
  UBool error = false;
  U8_APPEND(reinterpret_cast<uint8_t*>(buffer), length, U8_MAX_LENGTH, c, error);
  if (!error) out.append(buffer, static_cast<std::size_t>(length));
}

}  // namespace vessik::Collections
