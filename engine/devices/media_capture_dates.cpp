#include "engine/devices/media_capture_dates.hpp"

#include <sys/stat.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <map>
#include <memory>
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

using Position = std::pair<double, double>;

/// What one read of a file tells; a file that cannot be read tells nothing.
struct FileFacts {
  std::optional<Date> date;
  std::optional<Position> position;
  std::optional<CameraMake> camera;
};

struct Entry {
  std::optional<FileFacts> facts;                   // read yet
  std::optional<std::optional<std::string>> place;  // outer: named yet; inner: found
};

struct Cache {
  std::mutex lock;
  std::map<std::string, Entry> entries;
};

Cache& cache() {
  static Cache* shared = new Cache;  // lives until the process ends
  return *shared;
}

/// ICU parse of the whole text in en_US_POSIX, not lenient; the pattern carries the offset.
std::optional<Date> parseDate(std::string_view text, const char* pattern) {
  // One formatter a thread: making one costs more than the parse.
  thread_local std::map<std::string, std::unique_ptr<icu::SimpleDateFormat>, std::less<>> formats;
  auto found = formats.find(std::string_view(pattern));
  if (found == formats.end()) {
    UErrorCode status = U_ZERO_ERROR;
    auto made = std::make_unique<icu::SimpleDateFormat>(icu::UnicodeString(pattern),
                                                        icu::Locale("en_US_POSIX"), status);
    if (U_FAILURE(status)) return std::nullopt;
    made->setLenient(false);
    found = formats.emplace(pattern, std::move(made)).first;
  }
  icu::SimpleDateFormat* format = found->second.get();
  format->adoptTimeZone(icu::TimeZone::detectHostTimeZone());
  icu::UnicodeString input = icu::UnicodeString::fromUTF8(
      icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
  icu::ParsePosition position(0);
  UDate parsed = format->parse(input, position);
  if (position.getErrorIndex() >= 0 || position.getIndex() != input.length()) return std::nullopt;
  return Date{parsed / 1000.0};
}

std::optional<std::string> firstTag(const std::map<std::string, std::string>& tags,
                                    std::initializer_list<const char*> keys) {
  for (const char* key : keys)
    if (auto it = tags.find(key); it != tags.end()) return it->second;
  return std::nullopt;
}

FileFacts clipFacts(const std::map<std::string, std::string>& tags) {
  FileFacts facts;
  if (auto text = firstTag(tags, {"com.apple.quicktime.creationdate", "creation_time"}))
    facts.date = MediaCaptureDates::parseClipDate(*text);
  if (auto text = firstTag(tags, {"com.apple.quicktime.location.ISO6709", "location"}))
    facts.position = MediaCaptureDates::parseISO6709(*text);
  CameraMake camera;
  camera.make = firstTag(tags, {"com.apple.quicktime.make", "make"});
  camera.model = firstTag(tags, {"com.apple.quicktime.model", "model"});
  if (camera.make || camera.model) facts.camera = std::move(camera);
  return facts;
}

FileFacts photoFacts(const media::PhotoFacts& photo) {
  FileFacts facts;
  // A present shot date that is not text does not fall back to the file's date-time.
  const media::TextTag& chosen =
      photo.dateTimeOriginal.present ? photo.dateTimeOriginal : photo.dateTime;
  if (chosen.text && photo.offsetTimeOriginal.text)
    facts.date = parseDate(*chosen.text + *photo.offsetTimeOriginal.text, "yyyy:MM:dd HH:mm:ssxxx");
  else if (chosen.text)
    facts.date = parseLocalDateTime(*chosen.text, "yyyy:MM:dd HH:mm:ss");
  if (photo.latitude && photo.longitude) {
    double latitude = *photo.latitude, longitude = *photo.longitude;
    if (photo.latitudeRef.text == std::optional<std::string>("S")) latitude = -latitude;
    if (photo.longitudeRef.text == std::optional<std::string>("W")) longitude = -longitude;
    facts.position = Position{latitude, longitude};
  }
  CameraMake camera;
  if (photo.make.text) camera.make = std::string(trimWhitespace(*photo.make.text));
  if (photo.model.text) camera.model = std::string(trimWhitespace(*photo.model.text));
  if (camera.make || camera.model) facts.camera = std::move(camera);
  return facts;
}

/// The date, position and camera of a file, from one read of it.
FileFacts readFacts(const fs::path& file) {
  ++reads;
  if (MediaCaptureDates::isClip(file)) {
    auto tags = media::readClipTags(file);
    return tags ? clipFacts(*tags) : FileFacts{};
  }
  auto photo = media::readPhotoFacts(file);
  return photo ? photoFacts(*photo) : FileFacts{};
}

/// The file's facts under key: from the cache, else read (outside the lock) and kept.
FileFacts cachedFacts(const fs::path& file, const std::string& key) {
  {
    std::lock_guard guard(cache().lock);
    auto it = cache().entries.find(key);
    if (it != cache().entries.end() && it->second.facts) return *it->second.facts;
  }
  FileFacts facts = readFacts(file);
  std::lock_guard guard(cache().lock);
  cache().entries[key].facts = facts;
  return facts;
}

/// The place named for the file's position, from the cache, else named (its facts read when they
/// are not in yet) and kept.
std::optional<std::string> placeOf(const fs::path& file, const std::string& key,
                                   PlaceNames& places) {
  {
    std::lock_guard guard(cache().lock);
    auto it = cache().entries.find(key);
    if (it != cache().entries.end() && it->second.place) return *it->second.place;
  }
  const std::optional<Position> position = cachedFacts(file, key).position;
  std::optional<std::string> place;
  if (position) place = places.nearest(position->first, position->second);
  std::lock_guard guard(cache().lock);
  cache().entries[key].place = place;
  return place;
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
  return readFacts(file).position;
}

std::optional<Date> MediaCaptureDates::captureDate(const fs::path& file) const {
  return cachedFacts(file, cacheKey(file)).date;
}

std::optional<std::string> MediaCaptureDates::place(const fs::path& file) const {
  return placeOf(file, cacheKey(file), *places_);
}

std::optional<CameraMake> MediaCaptureDates::cameraMake(const fs::path& file) const {
  return cachedFacts(file, cacheKey(file)).camera;
}

void MediaCaptureDates::readAhead(const std::vector<fs::path>& files,
                                  const std::function<bool()>& stop, unsigned threads) const {
  // One read ahead at a time: a plan started while another still reads (the card's profile edited
  // meanwhile) finds the other's answers in the cache instead of reading the same files beside it.
  static std::mutex aheadLock;
  static std::condition_variable aheadEnded;
  static bool aheadBusy = false;
  {
    std::unique_lock lock(aheadLock);
    while (aheadBusy) {
      if (stop && stop()) return;
      aheadEnded.wait_for(lock, std::chrono::milliseconds(50));  // stop is asked, never told
    }
    aheadBusy = true;
  }
  struct Release {
    ~Release() {
      {
        std::lock_guard lock(aheadLock);
        aheadBusy = false;
      }
      aheadEnded.notify_all();
    }
  } release;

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
      // The place needs the file's facts: one read answers the date too.
      placeOf(files[i], cacheKey(files[i]), *places_);
    }
  });
}

}  // namespace vessik
