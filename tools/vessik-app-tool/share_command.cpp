/*
 * Runs one step of the share pipeline per call and reports it as a JSON line. runShareCommand
 * picks the branch by the first word, options() splits the remaining words into flags and
 * positional words, and the branch checks them before it does any work. Bad arguments return 2
 * with nothing printed here. The drawing steps print what the JSON helpers build, while the file
 * steps go through runShareStep, which turns ShareVideo's exceptions into an answer. No state is
 * kept between calls.
 */
#include "share_command.hpp"

#include <cstdio>
#include <cstdlib>
#include <future>
#include <map>
#include <memory>
#include <optional>

#include "Vessik/look/desk_sound.hpp"
#include "Vessik/look/hub_share_card.hpp"
#include "Vessik/look/hub_share_script.hpp"
#include "Vessik/look/share_carry.hpp"
#include "Vessik/sharing/run_share_clip.hpp"
#include "Vessik/sharing/ticket_share_card.hpp"
#include "Vessik/sharing/ticket_share_json.hpp"
#include "engine/core/json.hpp"
#include "engine/media/share_video.hpp"

namespace vessik::app {

namespace {

using media::ShareFrame;
using media::ShareVideo;

// Flushes after each line because stdout is fully buffered when it goes to a pipe, and a reader
// there would otherwise wait for the process to end.
void sharePrint(const json::Value& value) {
  std::printf("%s\n", json::writeLine(value).c_str());
  std::fflush(stdout);
}

// One optional decides both the printed line and the exit status, so the two can't disagree.
int shareAnswer(const std::optional<std::string>& error) {
  json::Value out = json::Value::object();
  if (error) {
    out["error"] = *error;
  } else {
    out["ok"] = true;
  }
  sharePrint(out);
  return error ? 1 : 0;
}

// The whole text has to be a number: "2.5" passes, while "2.5s", "abc" and an empty text give
// nullopt. The first test catches text without digits, the second catches anything left over after
// them.
std::optional<double> shareNumber(const std::string& text) {
  char* end = nullptr;
  const double value = std::strtod(text.c_str(), &end);
  if (end == text.c_str() || *end != '\0') return std::nullopt;
  return value;
}

// "--name value" pairs among the positional words ("--script", a flag without a value, is one
// of them); nullopt for a flag without its value.
std::optional<std::map<std::string, std::string>> options(const std::vector<std::string>& args,
                                                          std::size_t from,
                                                          std::vector<std::string>& positional) {
  std::map<std::string, std::string> out;
  for (std::size_t i = from; i < args.size(); ++i) {
    // rfind with position 0 is a starts-with test. A single dash doesn't count, so "-5" standing
    // alone is a positional word.
    if (args[i].rfind("--", 0) != 0 || args[i] == "--script") {
      positional.push_back(args[i]);
      continue;
    }
    if (i + 1 >= args.size()) return std::nullopt;
    // The next word is taken as it is, even if it starts with a dash, so a negative number works
    // as a value. A flag given twice keeps its last value.
    out[args[i]] = args[i + 1];
    ++i;
  }
  return out;
}

// A diagonal gradient that slides with time: something an eye can check in a player.
ShareVideo::FrameSource testFrames(std::optional<std::int64_t> failFrame) {
  // failFrame is captured by value because the returned function outlives this call.
  return [failFrame](std::int64_t index, double seconds) -> ShareFrame {
    // The chosen frame comes back empty, without pixels, which lets a caller exercise the path for
    // a frame that could not be made.
    if (failFrame && index == *failFrame) return {};
    constexpr int width = 270;
    constexpr int height = 480;
    auto pixels =
        std::make_shared<std::vector<std::uint32_t>>(static_cast<std::size_t>(width) * height);
    const int shift = static_cast<int>(seconds * 120);
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        // The mask wraps the sum into 0..255, so the pattern repeats every 256 steps. At time 0
        // the pixel x=200, y=100 has 300 & 0xff = 44, which is packed with 255 - 44 = 211 in the
        // low byte as 0xff2c00d3.
        const auto v = static_cast<std::uint32_t>((x + y + shift) & 0xff);
        (*pixels)[static_cast<std::size_t>(y) * width + x] = 0xff000000u | v << 16 | (255 - v);
      }
    }
    // The row stride is 270 * 4 = 1080 bytes, with no padding. The shared pointer travels in the
    // frame beside the raw one, since the pixels would be freed on return without it.
    return {width, height, width * 4, reinterpret_cast<const std::uint8_t*>(pixels->data()),
            pixels};
  };
}

// Failure and cancellation both end as an error line and status 1. Other exception types pass
// through to the caller.
template <typename Step>
int runShareStep(Step&& step) {
  try {
    step();
    return shareAnswer(std::nullopt);
  } catch (const ShareVideo::Failed& failed) {
    return shareAnswer(failed.what);
  } catch (const ShareVideo::Cancelled&) {
    return shareAnswer(std::string("cancelled"));
  }
}

// Scene and slot are computed from the same t, so the tiles and the ticket in one line belong to
// the same moment.
json::Value carryJson(double t, long long count) {
  const ShareRunCarry scene = ShareRunCarry::at(t, count);
  const ShareTicketSlot slot = ShareTicketSlot::at(t);
  json::Value out = json::Value::object();
  out["e"] = scene.e;
  out["count"] = scene.count;
  json::Value tiles = json::Value::array();
  for (const ShareCarryTile& tile : scene.tiles) {
    tiles.push_back({{"opacity", tile.opacity},
                     {"x", tile.x},
                     {"y", tile.y},
                     {"scale", tile.scale},
                     {"angle", tile.angle}});
  }
  out["tiles"] = tiles;
  out["carryOpacity"] = slot.carryOpacity;
  out["ticketOffset"] = slot.ticketOffset;
  out["ticketOpacity"] = slot.ticketOpacity;
  out["stamp"] = slot.stamp;
  out["saluting"] = slot.saluting;
  return out;
}

// Planes are keyed by id, while flights stay a list, which keeps their order and allows several to
// one destination.
json::Value scriptJson(const HubShareScript& script) {
  json::Value planes = json::Value::object();
  for (const auto& [id, k] : script.planes) planes[id] = k;
  json::Value flights = json::Value::array();
  for (const auto& [destination, start] : script.flights) {
    flights.push_back({{"destination", destination}, {"start", start}});
  }
  json::Value out = json::Value::object();
  out["planes"] = planes;
  out["flights"] = flights;
  return out;
}

json::Value sceneJson(const HubScene& scene) {
  json::Value destinations = json::Value::array();
  for (const HubDestination& d : scene.destinations) destinations.push_back(toJson(d));
  json::Value flights = json::Value::array();
  for (const auto& [destination, start] : scene.flights) {
    flights.push_back({{"destination", destination}, {"start", start}});
  }
  json::Value out = json::Value::object();
  out["destinations"] = destinations;
  out["flights"] = flights;
  out["seen"] = scene.seen;
  out["total"] = scene.total;
  out["landed"] = scene.landed;
  out["folder"] = scene.folder;
  return out;
}

// A missing flag, malformed JSON and JSON that is not an object all end as nullopt, so callers
// need a single test before they return 2.
std::optional<json::Value> parsed(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  try {
    json::Value value = json::parse(*text);
    if (value.is_object()) return value;
  } catch (const std::exception&) {
  }
  return std::nullopt;
}

}  // namespace

int runShareCommand(const std::vector<std::string>& args) {
  if (args.empty()) return 2;
  std::vector<std::string> positional;
  const auto flags = options(args, 1, positional);
  if (!flags) return 2;
  auto flag = [&](const char* name) -> std::optional<std::string> {
    const auto found = flags->find(name);
    if (found == flags->end()) return std::nullopt;
    return found->second;
  };
  // An absent flag and a malformed number look the same to the caller.
  auto numberFlag = [&](const char* name) -> std::optional<double> {
    const auto text = flag(name);
    return text ? shareNumber(*text) : std::nullopt;
  };

  if (args[0] == "carry") {
    const auto data = parsed(flag("--data"));
    const auto t = numberFlag("--at");
    if (!data || !t || !positional.empty()) return 2;
    sharePrint(carryJson(*t, data->value("count", 0LL)));
    return 0;
  }
  if (args[0] == "sort") {
    const auto data = parsed(flag("--data"));
    const bool script = positional.size() == 1 && positional[0] == "--script";
    const auto scene = numberFlag("--scene");
    // The script and a scene exclude each other, and a positional word other than a lone
    // "--script" is refused.
    if (!data || (script && scene) || (!script && !positional.empty())) return 2;
    try {
      const HubShareData share = hubShareDataFromJson(*data);
      if (script || scene) {
        const HubShareScript made(share);
        // scene is dereferenced only when script is false, and the enclosing condition then
        // guarantees that it has a value.
        sharePrint(script ? scriptJson(made) : sceneJson(made.scene(*scene)));
        return 0;
      }
      const auto still = writeHubSharePNG(share, shareCachesFolder());
      sharePrint(json::Value{{"still", still ? json::Value(still->string()) : json::Value()}});
    } catch (const std::exception& error) {
      return shareAnswer(std::string(error.what()));
    }
    return 0;
  }
  if (args[0] == "sort-clip" || args[0] == "run-clip") {
    const auto data = parsed(flag("--data"));
    if (!data || !positional.empty()) return 2;
    // Declared before the job because the job's callback refers to it, so it must be destroyed
    // after the job.
    std::promise<std::optional<std::filesystem::path>> ended;
    try {
      media::ShareClipJob job(
          args[0] == "sort-clip"
              ? hubShareClipOrder(hubShareDataFromJson(*data), shareCachesFolder())
              : runShareClipOrder(ticketShareDataFromJson(*data), TicketShareCard::ticketsFolder()),
          [&](std::optional<std::filesystem::path> clip) { ended.set_value(std::move(clip)); });
      // Blocks until the callback delivers, with the job still in scope. A promise takes one value
      // only, so this relies on a single callback per job.
      const auto clip = ended.get_future().get();
      sharePrint(json::Value{{"clip", clip ? json::Value(clip->string()) : json::Value()}});
    } catch (const std::exception& error) {
      return shareAnswer(std::string(error.what()));
    }
    return 0;
  }
  if (args[0] == "frames") {
    const auto out = flag("--out");
    const auto size = flag("--size");
    const auto duration = numberFlag("--duration");
    if (!out || !size || !duration || !positional.empty()) return 2;
    // Splits at the first x: "270x480" gives 270 and 480, while "270x480x2" is refused because
    // "480x2" is not a number.
    const auto x = size->find('x');
    if (x == std::string::npos) return 2;
    const auto width = shareNumber(size->substr(0, x));
    const auto height = shareNumber(size->substr(x + 1));
    if (!width || !height) return 2;
    std::optional<std::int64_t> failFrame;
    if (const auto fail = numberFlag("--fail-frame")) failFrame = static_cast<std::int64_t>(*fail);
    return runShareStep(
        [&] { ShareVideo::writeFrames(*out, *width, *height, *duration, testFrames(failFrame)); });
  }
  if (args[0] == "sound") {
    const auto strikes = numberFlag("--strikes");
    const auto start = numberFlag("--start");
    const auto length = numberFlag("--length");
    const auto out = flag("--out");
    if (!strikes || !start || !length || !out || !positional.empty()) return 2;
    const auto track = stampTrack(static_cast<int>(*strikes), *start, *length);
    if (!track) return shareAnswer(std::string("no stamp track"));
    media::ShareSound sound{track->sampleRate, 1, track->samples};
    return runShareStep([&] { ShareVideo::writeSound(sound, *out); });
  }
  // The three words are taken by position, in the order the usage text gives: picture file, sound
  // file, output.
  if (args[0] == "combine") {
    const auto duration = numberFlag("--duration");
    if (positional.size() != 3 || !duration) return 2;
    return runShareStep(
        [&] { ShareVideo::combine(positional[0], positional[1], positional[2], *duration); });
  }
  return 2;
}

}  // namespace vessik::app
