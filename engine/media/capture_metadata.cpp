#include "engine/media/capture_metadata.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <exiv2/exiv2.hpp>
#include <mutex>

#include "engine/core/unique_fd.hpp"
#include "engine/media/jpeg_head.hpp"

namespace vessik::media {

namespace {

std::optional<std::string> exifText(const Exiv2::ExifData& exif, const char* key) {
  auto it = exif.findKey(Exiv2::ExifKey(key));
  if (it == exif.end() || it->typeId() != Exiv2::asciiString) return std::nullopt;
  std::string text = it->toString();
  // ASCII tags end in NUL; exiv2 keeps what follows a short value's terminator out already.
  while (!text.empty() && text.back() == '\0') text.pop_back();
  return text;
}

std::optional<std::string> xmpText(const Exiv2::XmpData& xmp, const char* key) {
  auto it = xmp.findKey(Exiv2::XmpKey(key));
  if (it == xmp.end() || it->typeId() != Exiv2::xmpText) return std::nullopt;
  return it->toString();
}

TextTag exifTag(const Exiv2::ExifData& exif, const Exiv2::ExifKey& key) {
  auto it = exif.findKey(key);
  if (it == exif.end()) return {};
  if (it->typeId() != Exiv2::asciiString) return {true, std::nullopt};
  std::string text = it->toString();
  while (!text.empty() && text.back() == '\0') text.pop_back();
  return {true, text};
}

/// Degrees, minutes and seconds as three rationals, to decimal degrees.
std::optional<double> degrees(const Exiv2::ExifData& exif, const Exiv2::ExifKey& key) {
  auto it = exif.findKey(key);
  if (it == exif.end() || it->typeId() != Exiv2::unsignedRational || it->count() < 1)
    return std::nullopt;
  double value = 0;
  double scale = 1;
  for (long i = 0; i < it->count() && i < 3; ++i) {
    Exiv2::Rational r = it->toRational(i);
    if (r.second == 0) return std::nullopt;
    value += static_cast<double>(r.first) / static_cast<double>(r.second) / scale;
    scale *= 60;
  }
  return value;
}

bool isRegularFile(const std::filesystem::path& file) {
  struct stat st {};
  return ::stat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

PhotoFacts factsOf(const Exiv2::ExifData& exif) {
  // Keys made once: making one looks its tag up by name.
  static const Exiv2::ExifKey dateTimeOriginal("Exif.Photo.DateTimeOriginal"),
      dateTime("Exif.Image.DateTime"), offsetTimeOriginal("Exif.Photo.OffsetTimeOriginal"),
      latitude("Exif.GPSInfo.GPSLatitude"), longitude("Exif.GPSInfo.GPSLongitude"),
      latitudeRef("Exif.GPSInfo.GPSLatitudeRef"), longitudeRef("Exif.GPSInfo.GPSLongitudeRef"),
      make("Exif.Image.Make"), model("Exif.Image.Model");
  PhotoFacts facts;
  facts.dateTimeOriginal = exifTag(exif, dateTimeOriginal);
  facts.dateTime = exifTag(exif, dateTime);
  facts.offsetTimeOriginal = exifTag(exif, offsetTimeOriginal);
  facts.latitude = degrees(exif, latitude);
  facts.longitude = degrees(exif, longitude);
  facts.latitudeRef = exifTag(exif, latitudeRef);
  facts.longitudeRef = exifTag(exif, longitudeRef);
  facts.make = exifTag(exif, make);
  facts.model = exifTag(exif, model);
  return facts;
}

std::optional<PhotoFacts> factsOfImage(Exiv2::Image::AutoPtr image) {
  if (!image.get()) return std::nullopt;
  image->readMetadata();
  return factsOf(image->exifData());
}

}  // namespace

std::optional<PhotoFacts> readPhotoFacts(const std::filesystem::path& file) {
  prepareMetadataReaders();
  if (!isRegularFile(file)) return std::nullopt;  // a FIFO or device node would block the reader
  try {
    // A JPEG's metadata all comes before its scan: only that head is read, in one or two reads.
    const UniqueFd fd(::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat st {};
    if (fd.get() < 0 || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    thread_local std::string head;  // its room kept from file to file
    if (readJpegHead(fd.get(), head) == JpegHead::read)
      return factsOfImage(Exiv2::ImageFactory::open(
          reinterpret_cast<const Exiv2::byte*>(head.data()), static_cast<long>(head.size())));
    return factsOfImage(Exiv2::ImageFactory::open(file.string(), false));
  } catch (...) {
    return std::nullopt;
  }
}

std::optional<PhotoFacts> readPhotoFactsFromBytes(const std::string& bytes) {
  prepareMetadataReaders();
  if (bytes.empty()) return std::nullopt;
  try {
    return factsOfImage(Exiv2::ImageFactory::open(
        reinterpret_cast<const Exiv2::byte*>(bytes.data()), static_cast<long>(bytes.size())));
  } catch (...) {
    return std::nullopt;
  }
}

void prepareMetadataReaders() {
  static std::once_flag once;
  std::call_once(once, [] {
    // The XMP parser's global set-up is not thread-safe: it must run before any reader thread.
    Exiv2::XmpParser::initialize();
    Exiv2::enableBMFF(true);
    // Malformed outside files are common; their faults are answered as "nothing", not printed.
    Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
  });
}

std::optional<CameraTags> readCameraTags(const std::filesystem::path& file) {
  prepareMetadataReaders();
  struct stat st {};
  // A FIFO or device node would block the reader.
  if (::stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  try {
    auto image = Exiv2::ImageFactory::open(file.string(), false);
    if (!image.get()) return std::nullopt;
    image->readMetadata();
    const auto& exif = image->exifData();
    const auto& xmp = image->xmpData();
    CameraTags tags;
    tags.bodySerial = exifText(exif, "Exif.Photo.BodySerialNumber");
    tags.auxSerial = xmpText(xmp, "Xmp.aux.SerialNumber");
    tags.cameraSerial = exifText(exif, "Exif.Image.CameraSerialNumber");
    tags.make = exifText(exif, "Exif.Image.Make");
    tags.model = exifText(exif, "Exif.Image.Model");
    return tags;
  } catch (...) {
    // exiv2 throws on every malformed file; a reader of outside files answers nothing instead.
    return std::nullopt;
  }
}

}  // namespace vessik::media
