#pragma once
// The app's capture-date provider: when, where and with which camera a photo or clip was shot,
// from the file's own metadata (exiv2 for photos, the container's tags through libavformat for
// clips). Answers are cached per file in one process-wide cache keyed "path|size|mtime", each of
// the three kinds apart; a failure is the answer nothing, cached like any other. Never throws;
// safe from any thread (the cache lock is held only to look up and to store).

#include <atomic>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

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

  /// mp4, mov, m4v, avi, mts, m2ts, mxf, insv, 360 (by lower-cased extension); all else: photo.
  static bool isClip(const std::filesystem::path& file);
  /// "path|size|mtime"; "0" and "0.0" when the attributes cannot be read.
  static std::string cacheKey(const std::filesystem::path& file);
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
