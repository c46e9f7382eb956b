#include "engine/devices/media_capture_dates.hpp"

#include <sys/stat.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <map>
#include <mutex>
#include <thread>

#include "engine/backup/camera/clip_extensions.hpp"
#include "engine/core/joined_threads.hpp"
#include "engine/core/local_date_time.hpp"
#include "engine/core/text.hpp"
#include "engine/devices/card_detection.hpp"
#include "engine/media/capture_metadata.hpp"
#include "engine/media/clip_tags.hpp"

namespace fs = std::filesystem;

namespace vessik {

namespace {

std::atomic<long> reads{0};

template <class T>
using Answer = std::optional<std::optional<T>>;  // outer: read yet; inner: found

struct Entry {
  Answer<Date> date;
  Answer<std::string> place;
  Answer<CameraMake> camera;
};

struct Cache {
  std::mutex lock;
  std::map<std::string, Entry> entries;
};

Cache& cache() {
  static Cache* shared = new Cache;  // lives until the process ends
  return *shared;
}

template <class T, class Read>
std::optional<T> cachedValue(const fs::path& file, Answer<T> Entry::*field, Read&& read) {
  std::string key = MediaCaptureDates::cacheKey(file);
  {
    std::lock_guard guard(cache().lock);
    auto it = cache().entries.find(key);
    if (it != cache().entries.end() && (it->second.*field).has_value()) return *(it->second.*field);
  }
  std::optional<T> value = read();
  std::lock_guard guard(cache().lock);
  cache().entries[key].*field = value;
  return value;
}

/// ICU parse of the whole text in en_US_POSIX, not lenient; the pattern carries the offset.
std::optional<Date> parseDate(std::string_view text, const char* pattern) {
  UErrorCode status = U_ZERO_ERROR;
  icu::SimpleDateFormat format(icu::UnicodeString(pattern), icu::Locale("en_US_POSIX"), status);
  if (U_FAILURE(status)) return std::nullopt;
  format.setLenient(false);
  format.adoptTimeZone(icu::TimeZone::detectHostTimeZone());
  icu::UnicodeString input = icu::UnicodeString::fromUTF8(
      icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
  icu::ParsePosition position(0);
  UDate parsed = format.parse(input, position);
  if (position.getErrorIndex() >= 0 || position.getIndex() != input.length()) return std::nullopt;
  return Date{parsed / 1000.0};
}

std::optional<std::string> firstTag(const std::map<std::string, std::string>& tags,
                                    std::initializer_list<const char*> keys) {
  for (const char* key : keys)
    if (auto it = tags.find(key); it != tags.end()) return it->second;
  return std::nullopt;
}

std::optional<std::map<std::string, std::string>> clipTags(const fs::path& file) {
  ++reads;
  return media::readClipTags(file);
}

std::optional<media::PhotoFacts> photoFacts(const fs::path& file) {
  ++reads;
  return media::readPhotoFacts(file);
}

std::optional<Date> readDate(const fs::path& file) {
  if (MediaCaptureDates::isClip(file)) {
    auto tags = clipTags(file);
    if (!tags) return std::nullopt;
    auto text = firstTag(*tags, {"com.apple.quicktime.creationdate", "creation_time"});
    return text ? MediaCaptureDates::parseClipDate(*text) : std::nullopt;
  }
  auto facts = photoFacts(file);
  if (!facts) return std::nullopt;
  // A present shot date that is not text does not fall back to the file's date-time.
  const media::TextTag& chosen =
      facts->dateTimeOriginal.present ? facts->dateTimeOriginal : facts->dateTime;
  if (!chosen.text) return std::nullopt;
  if (facts->offsetTimeOriginal.text)
    return parseDate(*chosen.text + *facts->offsetTimeOriginal.text, "yyyy:MM:dd HH:mm:ssxxx");
  return parseLocalDateTime(*chosen.text, "yyyy:MM:dd HH:mm:ss");
}

std::optional<CameraMake> readCamera(const fs::path& file) {
  CameraMake camera;
  if (MediaCaptureDates::isClip(file)) {
    auto tags = clipTags(file);
    if (!tags) return std::nullopt;
    camera.make = firstTag(*tags, {"com.apple.quicktime.make", "make"});
    camera.model = firstTag(*tags, {"com.apple.quicktime.model", "model"});
  } else {
    auto facts = photoFacts(file);
    if (!facts) return std::nullopt;
    if (facts->make.text) camera.make = std::string(trimWhitespace(*facts->make.text));
    if (facts->model.text) camera.model = std::string(trimWhitespace(*facts->model.text));
  }
  if (!camera.make && !camera.model) return std::nullopt;
  return camera;
}

}  // namespace

MediaCaptureDates::MediaCaptureDates(PlaceNames* places)
    : places_(places ? places : &PlaceNames::shared()) {
  media::prepareMetadataReaders();
}

long MediaCaptureDates::fileReads() { return reads.load(); }

bool MediaCaptureDates::isClip(const fs::path& file) { return isClipFile(file); }

std::string MediaCaptureDates::cacheKey(const fs::path& file) {
  struct stat st {};
  if (::stat(file.c_str(), &st) != 0) return file.string() + "|0|0.0";
  double time =
      static_cast<double>(st.st_mtim.tv_sec) + static_cast<double>(st.st_mtim.tv_nsec) / 1e9;
  return file.string() + "|" + std::to_string(static_cast<long long>(st.st_size)) + "|" +
         shortestDoubleText(time);
}

std::optional<Date> MediaCaptureDates::parseClipDate(std::string_view text) {
  // yyyy-MM-dd, "T" or a blank, HH:mm:ss, an optional fraction, an optional zone.
  const auto digitsAt = [&text](std::size_t at, std::size_t count) {
    if (at + count > text.size()) return false;
    for (std::size_t i = at; i < at + count; ++i)
      if (!std::isdigit(static_cast<unsigned char>(text[i]))) return false;
    return true;
  };
  if (!digitsAt(0, 4) || text.size() < 19 || text[4] != '-' || !digitsAt(5, 2) || text[7] != '-' ||
      !digitsAt(8, 2) || (text[10] != 'T' && text[10] != ' ') || !digitsAt(11, 2) ||
      text[13] != ':' || !digitsAt(14, 2) || text[16] != ':' || !digitsAt(17, 2))
    return std::nullopt;
  const std::string day(text.substr(0, 10)), time(text.substr(11, 8));
  std::string_view rest = text.substr(19);
  double fraction = 0;
  if (!rest.empty() && rest.front() == '.') {
    std::size_t n = 1;
    while (n < rest.size() && std::isdigit(static_cast<unsigned char>(rest[n]))) ++n;
    if (n == 1) return std::nullopt;
    fraction = std::stod("0" + std::string(rest.substr(0, n)));
    rest.remove_prefix(n);
  }
  std::optional<Date> whole;
  if (rest.empty()) {
    // No zone: the camera's own clock, read like a photo's date without an offset.
    whole = parseLocalDateTime(day + " " + time, "yyyy-MM-dd HH:mm:ss");
  } else if (rest == "Z") {
    whole = parseIso8601(day + "T" + time + "Z");
  } else if (rest.front() == '+' || rest.front() == '-') {
    std::string offset(rest.substr(1));
    if (offset.size() == 4) offset.insert(2, ":");  // +0200
    whole = parseIso8601(day + "T" + time + rest.front() + offset);
  }
  if (!whole) return std::nullopt;
  return Date{whole->secondsSince1970 + fraction};
}

std::optional<std::pair<double, double>> MediaCaptureDates::parseISO6709(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
    text.remove_prefix(1);
  auto number = [&text]() -> std::optional<double> {
    // A sign, digits and at most one point; the next sign starts the next number.
    std::size_t n = 0;
    if (n < text.size() && (text[n] == '+' || text[n] == '-')) ++n;
    std::size_t digitsFrom = n;
    bool point = false;
    while (n < text.size() &&
           (std::isdigit(static_cast<unsigned char>(text[n])) || (text[n] == '.' && !point))) {
      point = point || text[n] == '.';
      ++n;
    }
    if (n == digitsFrom) return std::nullopt;
    std::string_view part = text.substr(0, n);
    if (part.front() == '+') part.remove_prefix(1);
    double value = 0;
    auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), value);
    if (ec != std::errc() || end != part.data() + part.size()) return std::nullopt;
    text.remove_prefix(n);
    return value;
  };
  auto latitude = number();
  if (!latitude) return std::nullopt;
  auto longitude = number();
  if (!longitude) return std::nullopt;
  return std::make_pair(*latitude, *longitude);
}

std::optional<std::pair<double, double>> MediaCaptureDates::coordinate(const fs::path& file) {
  if (isClip(file)) {
    auto tags = clipTags(file);
    if (!tags) return std::nullopt;
    auto text = firstTag(*tags, {"com.apple.quicktime.location.ISO6709", "location"});
    return text ? parseISO6709(*text) : std::nullopt;
  }
  auto facts = photoFacts(file);
  if (!facts || !facts->latitude || !facts->longitude) return std::nullopt;
  double latitude = *facts->latitude, longitude = *facts->longitude;
  if (facts->latitudeRef.text == std::optional<std::string>("S")) latitude = -latitude;
  if (facts->longitudeRef.text == std::optional<std::string>("W")) longitude = -longitude;
  return std::make_pair(latitude, longitude);
}

std::optional<Date> MediaCaptureDates::captureDate(const fs::path& file) const {
  return cachedValue<Date>(file, &Entry::date, [&] { return readDate(file); });
}

std::optional<std::string> MediaCaptureDates::place(const fs::path& file) const {
  return cachedValue<std::string>(file, &Entry::place, [&]() -> std::optional<std::string> {
    auto position = coordinate(file);
    if (!position) return std::nullopt;
    return places_->nearest(position->first, position->second);
  });
}

std::optional<CameraMake> MediaCaptureDates::cameraMake(const fs::path& file) const {
  return cachedValue<CameraMake>(file, &Entry::camera, [&] { return readCamera(file); });
}

void MediaCaptureDates::readAhead(const std::vector<fs::path>& files,
                                  const std::function<bool()>& stop, unsigned threads) const {
  if (threads == 0) threads = std::max(1u, std::thread::hardware_concurrency());
  const std::size_t parts = std::min<std::size_t>(threads, files.size());
  std::atomic<std::size_t> next{0};
  std::atomic<bool> stopped{false};
  partsAtOnce(parts, [&](std::size_t part) {
    for (;;) {
      // Only the caller can hear its stop; the others follow it.
      if (part == 0 && stop && stop()) stopped = true;
      if (stopped) return;
      const std::size_t i = next++;
      if (i >= files.size()) return;
      captureDate(files[i]);
      place(files[i]);
    }
  });
}

}  // namespace vessik
