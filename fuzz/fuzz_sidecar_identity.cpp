// Make, model and serial from the head of an XML sidecar.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/backup/camera/camera_serial.hpp"
#include "engine/core/text.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  auto identity = vessik::CameraSerial::identityOfText(text);
  if (identity) {
    for (const auto& field : {identity->make, identity->model, identity->serial}) {
      // Answers are trimmed, valid UTF-8 and never empty.
      if (field && (field->empty() || !vessik::isValidUtf8(*field))) __builtin_trap();
    }
  }
  return 0;
}
