#pragma once
// A short place text for a position ("Paris", "Near Paris"), from a table of cities that ships
// with the app, bucketed into one-degree cells. No network. Safe from any thread: the table loads
// once, lazily, under a lock, and is never changed after.

#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace vessik {

class PlaceNames {
 public:
  /// Over the table at path (read on the first accepted lookup).
  explicit PlaceNames(std::filesystem::path table);

  /// The process's instance over defaultTable().
  static PlaceNames& shared();
  /// The first "cities.tsv" found in $VESSIK_RESOURCES, in "resources" beside the running
  /// program, in "../share/vessik" from it (an installed program), else the build's copy.
  static std::filesystem::path defaultTable();

  /// The biggest city of 100,000 or more within 25 km; else the nearest city within 50 km, or
  /// "Near " and its name within 200 km; else nothing. Out-of-range, NaN and (0, 0) positions
  /// answer nothing without loading the table. The search looks at the cells two rows either
  /// side of the point's own and columnSpan(latitude) columns either side, wrapped across the
  /// 180th meridian, so every city within 200 km is seen; ties go to the southern row, then the
  /// western column (counted from the point), then the earlier line.
  std::optional<std::string> nearest(double latitude, double longitude);

  /// floor(latitude) * 1000 + floor(longitude).
  static long cellKey(double latitude, double longitude);
  /// Columns either side of a point's own that hold every place within 200 km of it: 2 at the
  /// equator, 6 at 69 degrees, 180 (all of them) within 200 km of a pole.
  static long columnSpan(double latitude);
  /// The limit of "Near ", in kilometres.
  static constexpr double farthestKm = 200;
  /// Whether the table has been loaded (tests).
  bool loaded();

 private:
  struct City {
    std::string name;
    double lat = 0;
    double lon = 0;
    long long population = 0;
  };
  using Cells = std::map<long, std::vector<City>>;
  const Cells& cells();
  static Cells load(const std::filesystem::path& table);

  std::filesystem::path table_;
  std::mutex mutex_;
  std::optional<Cells> cells_;
};

}  // namespace vessik
