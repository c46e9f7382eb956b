// The TIFF directory walk on its own: the first bytes choose the byte order, the directory
// offset, the depth and the tag; the rest is the block.
#include <cstddef>
#include <cstdint>

#include "engine/backup/camera/camera_serial_detail.hpp"
#include "engine/core/text.hpp"

using namespace vessik::CameraSerial::detail;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 8) return 0;
  ByteOrder order = data[0] & 1 ? ByteOrder::big : ByteOrder::little;
  int depth = data[1] % 4;
  std::uint16_t tags[] = {271, 272, 42033, static_cast<std::uint16_t>(data[2] << 8 | data[3])};
  std::uint64_t directory = 0;
  for (int i = 4; i < 8; ++i) directory = directory << 8 | data[i];
  std::span<const std::uint8_t> block(data + 8, size - 8);
  for (std::uint16_t tag : tags) {
    auto value = asciiTag(block, order, directory, depth, tag);
    if (value && (value->empty() || !vessik::isValidUtf8(*value))) __builtin_trap();
  }
  return 0;
}
