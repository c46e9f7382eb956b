/*
 * Names a photo's camera from the file's own bytes, which are looked at only after the extension
 * has passed the filter.
 */
#include "engine/backup/sources/no_embedded_dates.hpp"

#include "engine/backup/camera/camera_serial.hpp"
#include "engine/core/text.hpp"

namespace vessik {

std::optional<CameraMake> NoEmbeddedDates::cameraMake(const std::filesystem::path& file) const {
  std::string ext = asciiLower(file.extension().string());
  if (ext != ".jpg" && ext != ".jpeg" && ext != ".cr3") return std::nullopt;
  auto identity = CameraSerial::identity(file);
  // One of the two is enough; the other may go out as nullopt.
  if (!identity || (!identity->make && !identity->model)) return std::nullopt;
  return CameraMake{identity->make, identity->model};
}

}  // namespace vessik
