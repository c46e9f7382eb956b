// Photo identity from the head of a JPEG or a raw photo in the box layout.
#include <cstddef>
#include <cstdint>

#include "engine/backup/camera/camera_serial.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto identity = vessik::CameraSerial::identityOfHead({data, size});
  if (identity && !identity->make && !identity->model && !identity->serial) __builtin_trap();
  return 0;
}
