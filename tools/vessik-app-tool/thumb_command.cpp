/*
 * Backs two commands: one asks Thumbnails for a picture of each file and reports its size, the
 * other works out where a window goes from a JSON description. runThumbCommand takes the files in
 * order, runs the Qt event loop until each one is answered, and ends with the generated figure.
 * runPlaceCommand reads the frames and screens, calls placeWindow once and prints the answer. Both
 * write through thumbPrint, one flushed JSON line at a time.
 */
#include "thumb_command.hpp"

#include <cstdio>
#include <cstdlib>
#include <functional>

#include "Vessik/library/thumbnails.hpp"
#include "Vessik/library/window_placement.hpp"
#include "engine/core/json.hpp"

namespace vessik::app {

namespace {

namespace fs = std::filesystem;

void thumbPrint(const json::Value& value) {
  std::printf("%s\n", json::writeLine(value).c_str());
  std::fflush(stdout);
}

std::optional<int> optionalIndex(const json::Value& value, const char* key) {
  // A missing key and an explicit null mean the same thing: no index.
  if (!value.contains(key) || value[key].is_null()) return std::nullopt;
  return value[key].get<int>();
}

PlacementRect rectFrom(const json::Value& value) {
  // at throws on a missing key, and runPlaceCommand turns that into an error line.
  return {value.at("x").get<double>(), value.at("y").get<double>(), value.at("width").get<double>(),
          value.at("height").get<double>()};
}

}  // namespace

int runThumbCommand(const std::vector<std::string>& args, QCoreApplication& app) {
  std::vector<fs::path> files;
  std::optional<double> scale;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--scale" && i + 1 < args.size()) {
      char* end = nullptr;
      scale = std::strtod(args[++i].c_str(), &end);
      // Trailing text such as "2x" leaves end on the x. An empty value parses as 0 and fails the
      // second test.
      if (*end != '\0' || *scale <= 0) return 2;
    } else {
      files.emplace_back(args[i]);
    }
  }
  if (files.empty()) return 2;
  Thumbnails::Services services;
  // Decoded here, at the tool's own priority: there is no window to give way to, and the app's
  // lowered decoding threads wait for every busy process on the machine.
  services.background = [](std::function<void()> work) { work(); };
  if (scale) services.scale = [s = *scale] { return s; };
  Thumbnails thumbnails(std::move(services));
  for (const fs::path& file : files) {
    // Asked before the request below, so a picture made by this very request does not count as
    // cached.
    const bool kept = !thumbnails.cached(file).isNull();
    // The callback may run inside image or later from the event loop. It writes to these locals by
    // reference, so the loop must not move on to the next file before answered is set.
    bool answered = false;
    std::optional<QImage> picture;
    thumbnails.image(file, [&](std::optional<QImage> image) {
      picture = std::move(image);
      answered = true;
    });
    while (!answered) app.processEvents(QEventLoop::WaitForMoreEvents);
    // A file without a picture prints null and the rest still run; the exit code stays 0.
    if (!picture) {
      thumbPrint(json::Value());
      continue;
    }
    json::Value out = json::Value::object();
    out["file"] = file.string();
    out["width"] = picture->width();
    out["height"] = picture->height();
    out["cached"] = kept;
    thumbPrint(out);
  }
  json::Value out = json::Value::object();
  out["generated"] = thumbnails.generated();
  thumbPrint(out);
  return 0;
}

int runPlaceCommand(const std::vector<std::string>& args) {
  if (args.size() != 1) return 2;
  try {
    const json::Value in = json::parse(args[0]);
    std::vector<PlacedWindow> others;
    // others may be left out, while screens and frame are required and throw when absent.
    if (in.contains("others"))
      for (const json::Value& other : in.at("others"))
        others.push_back({rectFrom(other.at("frame")), optionalIndex(other, "screen"),
                          other.value("visible", true)});
    std::vector<PlacementRect> screens;
    for (const json::Value& screen : in.at("screens")) screens.push_back(rectFrom(screen));
    const Placement place = placeWindow(rectFrom(in.at("frame")), optionalIndex(in, "screen"),
                                        others, screens, optionalIndex(in, "primary"));
    json::Value out = json::Value::object();
    // Each part of the answer is optional by itself and prints as null when placeWindow leaves it
    // unset.
    out["screen"] = place.screen ? json::Value(*place.screen) : json::Value();
    out["x"] = place.x ? json::Value(*place.x) : json::Value();
    out["y"] = place.y ? json::Value(*place.y) : json::Value();
    thumbPrint(out);
    return 0;
  } catch (const std::exception& error) {
    json::Value out = json::Value::object();
    out["error"] = error.what();
    thumbPrint(out);
    return 1;
  }
}

}  // namespace vessik::app
