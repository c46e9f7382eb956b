#pragma once
// A capture-date provider that reads no dates and no places: every file is dated by its
// modification time. It still names the camera of JPEG and CR3 photos from their own bytes.
// No state; safe from any thread.

#include "engine/backup/sources/capture_date_provider.hpp"

namespace vessik {

class NoEmbeddedDates : public CaptureDateProvider {
 public:
  std::optional<Date> captureDate(const std::filesystem::path&) const override { return {}; }
  std::optional<std::string> place(const std::filesystem::path&) const override { return {}; }
  bool readsDatesOrPlaces() const override { return false; }
  /// Only for .jpg, .jpeg and .cr3 files (any letter case): the make and model recorded in the
  /// photo, when either is there. Any other file is not read.
  std::optional<CameraMake> cameraMake(const std::filesystem::path& file) const override;
};

}  // namespace vessik
