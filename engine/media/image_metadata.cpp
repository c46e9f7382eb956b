/*
 * Reads a photo's size, camera, capture time and orientation with exiv2. readImageMetadata runs
 * the one-time library setup, then opens the file and fills an ImageMetadata whose fields stay at
 * their defaults when a tag is absent or unusable. Exceptions from exiv2 end there as nullopt.
 */
#include "engine/media/image_metadata.hpp"

#include <exiv2/exiv2.hpp>
#include <mutex>

#include "engine/core/local_date_time.hpp"
#include "engine/core/text.hpp"

namespace vessik::media {

namespace {

void initialiseExiv2() {
  static std::once_flag once;
  std::call_once(once, [] {
    // The XMP toolkit must be set up once before threads use it; warnings go nowhere (a damaged
    // file is an ordinary thing on a card, not news for the log).
    Exiv2::XmpParser::initialize();
    Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
#ifdef EXV_ENABLE_BMFF
    // Without this switch exiv2 does not open HEIC, HEIF or CR3 files, even when built with
    // support for them.
    Exiv2::enableBMFF(true);
#endif
  });
}

// A missing tag, an empty value and invalid UTF-8 all give nullopt, so callers need not tell them
// apart.
std::optional<std::string> text(const Exiv2::ExifData& exif, const char* key) {
  auto it = exif.findKey(Exiv2::ExifKey(key));
  if (it == exif.end()) return std::nullopt;
  std::string value(trimWhitespace(it->toString()));
  // Exif strings are often padded with NULs.
  while (!value.empty() && value.back() == '\0') value.pop_back();
  if (value.empty() || !isValidUtf8(value)) return std::nullopt;
  return value;
}

}  // namespace

std::optional<Date> exifDateTime(std::string_view text) {
  return parseLocalDateTime(text, "yyyy:MM:dd HH:mm:ss");
}

std::optional<ImageMetadata> readImageMetadata(const std::filesystem::path& file) {
  initialiseExiv2();
  try {
    auto image = Exiv2::ImageFactory::open(file.string());
    if (!image.get()) return std::nullopt;
    image->readMetadata();
    ImageMetadata out;
    // Width and height are set together or not at all. The upper bound also keeps the unsigned
    // sizes within int.
    if (image->pixelWidth() > 0 && image->pixelHeight() > 0 && image->pixelWidth() <= 1'000'000 &&
        image->pixelHeight() <= 1'000'000) {
      out.width = static_cast<int>(image->pixelWidth());
      out.height = static_cast<int>(image->pixelHeight());
    }
    const Exiv2::ExifData& exif = image->exifData();
    out.make = text(exif, "Exif.Image.Make");
    out.model = text(exif, "Exif.Image.Model");
    out.dateTimeOriginal = text(exif, "Exif.Photo.DateTimeOriginal");
    auto orientation = exif.findKey(Exiv2::ExifKey("Exif.Image.Orientation"));
    // A tag can exist without values, so the count is checked before reading. Values outside 1 to
    // 8 leave orientation at 1, upright.
    if (orientation != exif.end() && orientation->count() > 0) {
      const long value = orientation->toLong();
      if (value >= 1 && value <= 8) out.orientation = static_cast<int>(value);
    }
    return out;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

}  // namespace vessik::media
