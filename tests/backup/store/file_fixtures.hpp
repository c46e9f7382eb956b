#pragma once
// Bytes for the file tools' tests: content that differs at every offset, so a chunk read or written
// at the wrong place changes the hash.

#include <cstddef>
#include <string>

namespace vessik::test {

inline std::string patterned(std::size_t size) {
  std::string out(size, '\0');
  for (std::size_t i = 0; i < size; ++i) out[i] = static_cast<char>((i * 131 + i / 7) & 0xff);
  return out;
}

}  // namespace vessik::test
