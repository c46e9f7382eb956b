/*
 * Finds a place name by scanning the one-degree cells around a position and measuring the distance
 * to each city in them. nearest() checks the position, has cells() load the table if needed, and
 * takes the width of the search from columnSpan(). Both load() and the search rely on the same
 * key, row times 1000 plus column, so a change to one must be made in the other. A table that
 * cannot be read acts as an empty one, and lookups then answer nothing.
 */
#include "engine/devices/place_names.hpp"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <system_error>

#include "engine/core/atomic_file.hpp"

namespace vessik {

namespace {

// The whole field must be a number: "12.5x", a leading space or a leading plus gives nothing.
// from_chars also accepts "inf" and "nan", which the finite check turns away.
std::optional<double> decimal(std::string_view text) {
  double value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(value))
    return std::nullopt;
  return value;
}

// Anything unreadable counts as 0. Such a city can still be the nearest, but it never reaches the
// population needed for a big one.
long long integer(std::string_view text) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  long long value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || text.empty()) return 0;
  return value;
}

// The haversine formula with twice the Earth's radius of 6371 km; one degree of latitude comes to
// about 111 km. Rounding can push the root just above 1 for opposite points, where asin would give
// NaN, hence the cap.
double distanceKm(double lat1, double lon1, double lat2, double lon2) {
  constexpr double radians = 0.017453292519943295;
  double p1 = lat1 * radians, p2 = lat2 * radians;
  double dp = (lat2 - lat1) * radians, dl = (lon2 - lon1) * radians;
  double a = std::sin(dp / 2) * std::sin(dp / 2) +
             std::cos(p1) * std::cos(p2) * std::sin(dl / 2) * std::sin(dl / 2);
  return 12742.0 * std::asin(std::min(std::sqrt(a), 1.0));
}

}  // namespace

PlaceNames::PlaceNames(std::filesystem::path table) : table_(std::move(table)) {}

std::filesystem::path PlaceNames::defaultTable() {
  namespace fs = std::filesystem;
  std::vector<fs::path> candidates;
  if (const char* given = std::getenv("VESSIK_RESOURCES"); given && *given) {
    candidates.push_back(fs::path(given) / "cities.tsv");
  }
  std::error_code ec;
  const fs::path program = fs::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    candidates.push_back(program.parent_path() / "resources" / "cities.tsv");
    candidates.push_back(program.parent_path() / ".." / "share" / "vessik" / "cities.tsv");
  }
  // A candidate that does not exist is passed over, even one from the environment variable. The
  // fallback below is returned unchecked.
  for (const auto& candidate : candidates) {
    if (fs::is_regular_file(candidate, ec)) return candidate;
  }
#ifdef VESSIK_CITY_TABLE
  return VESSIK_CITY_TABLE;
#else
  return "resources/cities.tsv";
#endif
}

PlaceNames& PlaceNames::shared() {
  static PlaceNames names(defaultTable());
  return names;
}

// Floor, not truncation, keeps cells one degree wide across zero: -0.5 falls in -1. Columns run
// from -180 to 180, so rows 1000 apart cannot overlap. Latitude 48.85 and longitude 2.35 give
// 48002.
long PlaceNames::cellKey(double latitude, double longitude) {
  return static_cast<long>(std::floor(latitude)) * 1000 + static_cast<long>(std::floor(longitude));
}

PlaceNames::Cells PlaceNames::load(const std::filesystem::path& table) {
  Cells cells;
  auto text = readWholeFile(table);
  if (!text) return cells;
  std::string_view all(*text);
  std::size_t start = 0;
  while (start < all.size()) {
    std::size_t end = all.find('\n', start);
    if (end == std::string_view::npos) end = all.size();
    std::string_view line = all.substr(start, end - start);
    start = end + 1;
    if (line.empty()) continue;
    std::vector<std::string_view> fields;
    for (std::size_t from = 0;;) {
      std::size_t tab = line.find('\t', from);
      fields.push_back(line.substr(from, tab == std::string_view::npos ? tab : tab - from));
      if (tab == std::string_view::npos) break;
      from = tab + 1;
    }
    // Fields 0, 2, 3 and 4 are name, latitude, longitude and population; further ones are ignored.
    // A short line or a bad position drops that line only.
    if (fields.size() < 5) continue;
    auto lat = decimal(fields[2]);
    auto lon = decimal(fields[3]);
    if (!lat || !lon) continue;
    cells[cellKey(*lat, *lon)].push_back(
        City{std::string(fields[0]), *lat, *lon, integer(fields[4])});
  }
  return cells;
}

const PlaceNames::Cells& PlaceNames::cells() {
  std::lock_guard lock(mutex_);
  if (!cells_) cells_ = load(table_);  // a missing table stays loaded empty: never looked for again
  // The reference is used after the lock is released, which holds only because cells_ is never
  // reset or changed once filled.
  return *cells_;
}

bool PlaceNames::loaded() {
  std::lock_guard lock(mutex_);
  return cells_.has_value();
}

long PlaceNames::columnSpan(double latitude) {
  // A city within the 200 km limit lies within this angle of the point, on the sphere's radius.
  constexpr double reach = farthestKm / 6371.0;
  constexpr double degrees = 57.29577951308232;
  const double polar = std::fabs(latitude) / degrees;
  constexpr double halfTurn = 3.141592653589793 / 2;
  // Near a pole the circle holds the pole itself, and so every longitude.
  if (polar + reach >= halfTurn) return 180;
  // The widest longitude difference of a point within reach (a small margin for rounding).
  const double span = std::asin(std::sin(reach) / std::cos(polar)) * degrees + 1e-6;
  // Rounding up covers a point at the very edge of its cell. At the equator 200 km is about 1.8
  // degrees, so 2 columns; at 69 degrees it is about 5.03, so 6.
  return std::min(180L, static_cast<long>(std::ceil(span)));
}

std::optional<std::string> PlaceNames::nearest(double latitude, double longitude) {
  // Written as negated comparisons because NaN fails every comparison: a plain "greater than 90"
  // would let it through.
  if (!(std::fabs(latitude) <= 90) || !(std::fabs(longitude) <= 180)) return std::nullopt;
  if (latitude == 0 && longitude == 0) return std::nullopt;
  const Cells& table = cells();
  const long row = static_cast<long>(std::floor(latitude));
  const long column = static_cast<long>(std::floor(longitude));
  // Columns west to east of the point's own, wrapped across the 180th meridian; each at most once.
  const long span = columnSpan(latitude);
  // A full turn is 360 columns, so the east side stops one short; going to 180 on both sides would
  // visit one column twice.
  const long first = span >= 180 ? column - 180 : column - span;
  const long last = span >= 180 ? column + 179 : column + span;
  const City* big = nullptr;
  const City* closest = nullptr;
  double closestDistance = 0;
  const auto consider = [&](long key) {
    auto it = table.find(key);
    if (it == table.end()) return;
    for (const City& city : it->second) {
      const double d = distanceKm(latitude, longitude, city.lat, city.lon);
      // The strict comparisons here and below keep the first city seen on a tie, so the order of
      // the scan decides.
      if (d <= 25 && city.population >= 100000 && (!big || city.population > big->population))
        big = &city;
      if (!closest || d < closestDistance) {
        closest = &city;
        closestDistance = d;
      }
    }
  };
  // Two rows are enough at any latitude, since 200 km is under two degrees north or south.
  for (long i = -2; i <= 2; ++i) {
    for (long j = first; j <= last; ++j) {
      // The remainder of a negative number is negative in C++, hence the second one: column 181
      // becomes -179 and -182 becomes 178.
      const long wrapped = ((j + 180) % 360 + 360) % 360 - 180;
      consider((row + i) * 1000 + wrapped);
      if (wrapped == -180) consider((row + i) * 1000 + 180);  // a city on the meridian itself
    }
  }
  // A big city wins over a nearer small one: with a village 3 km away and a city of 200,000 at 20
  // km, the city is named.
  if (big) return big->name;
  if (!closest) return std::nullopt;
  if (closestDistance <= 50) return closest->name;
  if (closestDistance <= farthestKm) return "Near " + closest->name;
  return std::nullopt;
}

}  // namespace vessik
