// capture FILE... [--cities FILE]: what each file says about when, where and with which camera it
// was shot, one JSON line per file. place LAT LON [--cities FILE]: the place text, or "none".

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "engine/core/json.hpp"
#include "engine/devices/media_capture_dates.hpp"
#include "tools/vessik-engine/command.hpp"
#include "tools/vessik-engine/options.hpp"

namespace vessik::tool {
namespace {

// The table comes from --cities, else the default one. The caller owns the result and must keep it
// alive for as long as anything holds a pointer to it.
std::unique_ptr<PlaceNames> placesFor(const Options& options) {
  return std::make_unique<PlaceNames>(options.valueOr("cities", PlaceNames::defaultTable()));
}

int runCapture(const Args& args) {
  auto options = Options::parse(args, {"cities"});
  if (!options || options->positional().empty()) return usageError("capture");
  auto places = placesFor(*options);
  // MediaCaptureDates is handed a bare pointer, so the order of these two locals matters: places
  // is declared first and therefore destroyed last. One table serves the whole run.
  MediaCaptureDates dates(places.get());
  for (const auto& file : options->positional()) {
    json::Value out = json::Value::object();
    out["file"] = file;
    out["kind"] = MediaCaptureDates::isClip(file) ? "clip" : "photo";
    // The lookups below are independent: a file with a date but no position still prints its date.
    // A missing answer leaves its key out, while "file" and "kind" are in every line.
    if (auto date = dates.captureDate(file)) out["date"] = iso8601(*date);
    if (auto position = MediaCaptureDates::coordinate(file))
      out["coordinate"] = json::Value::array({position->first, position->second});
    if (auto place = dates.place(file)) out["place"] = *place;
    // The key depends on a camera being returned, not on its fields, so a camera with neither make
    // nor model prints as {}.
    if (auto camera = dates.cameraMake(file)) {
      json::Value c = json::Value::object();
      if (camera->make) c["make"] = *camera->make;
      if (camera->model) c["model"] = *camera->model;
      out["camera"] = c;
    }
    std::printf("%s\n", json::writeLine(out).c_str());
  }
  return 0;
}

int runPlace(const Args& args) {
  auto options = Options::parse(args, {"cities"});
  if (!options || options->positional().size() != 2) return usageError("place");
  char* end = nullptr;
  double latitude = std::strtod(options->positional()[0].c_str(), &end);
  // strtod leaves end at the first character it could not use, so "48.2N" stops at the N and is
  // refused instead of being read as 48.2.
  if (*end != '\0') return usageError("place");
  double longitude = std::strtod(options->positional()[1].c_str(), &end);
  if (*end != '\0') return usageError("place");
  auto places = placesFor(*options);
  auto place = places->nearest(latitude, longitude);
  std::puts(place ? place->c_str() : "none");
  return 0;
}

// Namespace-scope initialisers like this one make the registration call during static
// initialisation; the bool only gives the call a place to stand.
const bool registeredCapture = registerCommand("capture", "FILE... [--cities FILE]", runCapture);
const bool registeredPlace = registerCommand("place", "LAT LON [--cities FILE]", runPlace);

}  // namespace
}  // namespace vessik::tool
