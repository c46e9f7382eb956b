#pragma once
// What the engine asks about a media file's embedded facts. No answer throws: what cannot be read
// is nullopt. Called from run threads, so implementations must be safe to call from any thread.

#include <filesystem>
#include <optional>
#include <string>

#include "engine/core/dates.hpp"

namespace vessik {

/// The camera maker and model recorded in a file.
struct CameraMake {
  std::optional<std::string> make;
  std::optional<std::string> model;

  bool operator==(const CameraMake&) const = default;
};

class CaptureDateProvider {
 public:
  virtual ~CaptureDateProvider() = default;

  /// The capture date embedded in the photo or clip.
  virtual std::optional<Date> captureDate(const std::filesystem::path& file) const = 0;
  /// A place name for the file's embedded position.
  virtual std::optional<std::string> place(const std::filesystem::path& file) const = 0;
  /// The camera maker and model recorded in the file.
  virtual std::optional<CameraMake> cameraMake(const std::filesystem::path& file) const = 0;
  /// False when captureDate and place answer nothing for any file: a caller may leave them
  /// unasked, and make no path to ask with.
  virtual bool readsDatesOrPlaces() const { return true; }
};

}  // namespace vessik
