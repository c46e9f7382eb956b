// Body serial number from the "CMT2" boxes in the head of a raw photo.
#include <cstddef>
#include <cstdint>

#include "engine/backup/camera/camera_serial.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto serial = vessik::CameraSerial::bodySerialOfHead({data, size});
  if (serial && serial->empty()) __builtin_trap();
  return 0;
}
