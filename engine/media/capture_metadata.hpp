#pragma once
// The tags a photo's metadata carries about its camera, read with exiv2 (metadata only, never the
// pixels; HEIC, CR3 and other ISO media files through exiv2's BMFF support). Never throws: a file
// exiv2 cannot open or read answers nothing. Safe from any thread once prepareMetadataReaders()
// has run (the app and the tools call it at start; the readers call it too).

#include <filesystem>
#include <optional>
#include <string>

namespace vessik::media {

/// Each tag is taken only when it is text (an ASCII-typed Exif tag, an XMP text value), as
/// written (not trimmed).
struct CameraTags {
  std::optional<std::string> bodySerial;    // Exif.Photo.BodySerialNumber
  std::optional<std::string> auxSerial;     // Xmp.aux.SerialNumber
  std::optional<std::string> cameraSerial;  // Exif.Image.CameraSerialNumber (DNG)
  std::optional<std::string> make;          // Exif.Image.Make
  std::optional<std::string> model;         // Exif.Image.Model

  bool operator==(const CameraTags&) const = default;
};

/// Starts exiv2's XMP parser and turns on BMFF once per process; later calls do nothing.
void prepareMetadataReaders();

/// nullopt when the file cannot be opened or read as an image; only regular files are opened.
std::optional<CameraTags> readCameraTags(const std::filesystem::path& file);

}  // namespace vessik::media
