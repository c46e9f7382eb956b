#pragma once
// The app's capture-date provider: when, where and with which camera a photo or clip was shot,
// from the file's own metadata (exiv2 for photos, the container's tags through libavformat for
// clips). Answers are cached per file in one process-wide cache keyed "path|size|mtime", each of
// the three kinds apart; a failure is the answer nothing, cached like any other. Never throws;
// safe from any thread (the cache lock is held only to look up and to store).

#include <atomic>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/backup/sources/capture_date_provider.hpp"
#include "engine/devices/place_names.hpp"

namespace vessik {

class MediaCaptureDates : public CaptureDateProvider {
 public:
  /// Places come from places (PlaceNames::shared() by default); it must outlive this value.
  explicit MediaCaptureDates(PlaceNames* places = nullptr);

  std::optional<Date> captureDate(const std::filesystem::path& file) const override;
  std::optional<std::string> place(const std::filesystem::path& file) const override;
  std::optional<CameraMake> cameraMake(const std::filesystem::path& file) const override;

  /// Asks captureDate and place of every file, on up to threads threads at once (the caller's
  /// among them; 0: one a core), so that the answers are in the cache when they are asked one by
  /// one. stop, asked on the calling thread between its files, ends it early (each other thread
  /// finishes the file it reads). Returns once every thread has ended; never throws.
  void readAhead(const std::vector<std::filesystem::path>& files,
                 const std::function<bool()>& stop = {}, unsigned threads = 0) const;

  /// By the system's one list of clip extensions (clipExtensions()); every other file is a photo.
  static bool isClip(const std::filesystem::path& file);
  /// "path|size|mtime"; "0" and "0.0" when the attributes cannot be read.
  static std::string cacheKey(const std::filesystem::path& file);
  /// A clip's creation date as FFmpeg gives it: "2024-05-01T10:00:00Z", with a fraction, with an
  /// offset ("+0200", "+02:00"), or with a blank for the "T" ("2009-10-27 12:14:34", an AVI's).
  /// Without a zone the time is the local wall clock, as a photo's date without an offset is.
  /// Nothing for any other text.
  static std::optional<Date> parseClipDate(std::string_view text);
  /// Latitude then longitude from the start of an ISO 6709 text ("+48.8584+002.2945+035.000/").
  static std::optional<std::pair<double, double>> parseISO6709(std::string_view text);
  /// The photo's or clip's position, signed (south and west negative).
  static std::optional<std::pair<double, double>> coordinate(const std::filesystem::path& file);

  /// Files opened by the readers since the process started (tests count cache misses).
  static long fileReads();

 private:
  PlaceNames* places_;
};

}  // namespace vessik
