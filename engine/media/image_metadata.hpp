#pragma once
// What a photo's header and Exif say about it, read with exiv2 (JPEG, TIFF and raws, PNG, and
// HEIC/HEIF/CR3 through exiv2's BMFF support). Never throws.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/dates.hpp"

namespace vessik::media {

struct ImageMetadata {
  std::optional<int> width;  // pixel size of the full image, as stored (before orientation)
  std::optional<int> height;
  std::optional<std::string> make;              // Exif.Image.Make, trimmed
  std::optional<std::string> model;             // Exif.Image.Model, trimmed
  std::optional<std::string> dateTimeOriginal;  // "yyyy:MM:dd HH:mm:ss" as written
  int orientation = 1;                          // Exif orientation, 1 to 8
};

/// An Exif date-time "yyyy:MM:dd HH:mm:ss" read in the current time zone (parseLocalDateTime: a
/// time the clocks skip moves past the skip); nullopt when it does not parse.
std::optional<Date> exifDateTime(std::string_view text);

/// nullopt when the file cannot be opened or is not an image exiv2 knows. Safe from any thread.
std::optional<ImageMetadata> readImageMetadata(const std::filesystem::path& file);

}  // namespace vessik::media
