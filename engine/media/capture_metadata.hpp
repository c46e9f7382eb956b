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

/// A tag that may be present with a value that is not text.
struct TextTag {
  bool present = false;
  std::optional<std::string> text;  // set only when present as text
  bool operator==(const TextTag&) const = default;
};

/// What a photo says about when, where and with what it was shot.
struct PhotoFacts {
  TextTag dateTimeOriginal;         // Exif.Photo.DateTimeOriginal
  TextTag dateTime;                 // Exif.Image.DateTime
  TextTag offsetTimeOriginal;       // Exif.Photo.OffsetTimeOriginal
  std::optional<double> latitude;   // Exif.GPSInfo.GPSLatitude as decimal degrees, unsigned
  std::optional<double> longitude;  // Exif.GPSInfo.GPSLongitude
  TextTag latitudeRef;              // Exif.GPSInfo.GPSLatitudeRef
  TextTag longitudeRef;             // Exif.GPSInfo.GPSLongitudeRef
  TextTag make;                     // Exif.Image.Make
  TextTag model;                    // Exif.Image.Model
  bool operator==(const PhotoFacts&) const = default;
};

/// nullopt when the file cannot be opened or read as an image; only regular files are opened.
std::optional<PhotoFacts> readPhotoFacts(const std::filesystem::path& file);

/// The same from the first bytes of a photo (a head read from a phone); a head cut inside the
/// metadata may answer nothing.
std::optional<PhotoFacts> readPhotoFactsFromBytes(const std::string& bytes);

/// Starts exiv2's XMP parser and turns on BMFF once per process; later calls do nothing.
void prepareMetadataReaders();

/// nullopt when the file cannot be opened or read as an image; only regular files are opened.
std::optional<CameraTags> readCameraTags(const std::filesystem::path& file);

}  // namespace vessik::media
