// Path data from anywhere: the parser must end on any bytes without reading past them.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "look/path_data.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto path = vessik::app::parsePathData(text);
  (void)vessik::app::scaledPathData(path, 120, 160, 260, 347);
  return 0;
}
