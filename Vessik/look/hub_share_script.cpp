/*
 * Plans the sort clip's motion and its words. The constructor fixes every take-off time once;
 * scene and HubShareCardTiming::at then compute a moment purely from the time given, so frames can
 * be asked for in any order and repeat exactly. The board's clock runs 1.5 s behind the card's.
 */
#include "hub_share_script.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/locale_text.hpp"

namespace vessik::app {

namespace {

// std::clamp would hand a NaN back, so it is turned into 0 first.
double clamp01(double v) { return std::isnan(v) ? 0 : std::clamp(v, 0.0, 1.0); }

}  // namespace

HubShareScript::HubShareScript(HubShareData d) : data(std::move(d)) {
  long long sum = 0;
  for (const HubDestination& destination : data.destinations) sum += destination.count;
  // Keeps the division below defined when there are no items.
  const double s = sum <= 1 ? 1 : static_cast<double>(sum);
  const double c = std::min(data.total, 150);
  for (std::size_t i = 0; i < data.destinations.size(); ++i) {
    const HubDestination& destination = data.destinations[i];
    // Planes follow the destination's share: counts of 200 and 100 with a total of 300 get 100 and
    // 50. A share that rounds to 0 still gets one plane.
    const auto k = static_cast<int>(std::max(1LL, std::llround(destination.count * c / s)));
    planes[destination.id] = k;
    for (int j = 0; j < k; ++j) {
      // A sine of the indices instead of a random number, so the same data gives the same clip
      // each time.
      const double jitter = 0.18 * std::sin((7.0 * static_cast<double>(i) + 31.0 * j) * 12.9898);
      // Three planes start at 1.15, 2.05 and 2.95 before jitter. The clamp matters at the end: 3.4
      // plus 1.1 s of flight is exactly landedAt.
      const double start = (j + 0.5) / k * 2.7 + 0.7 + jitter;
      flights.emplace_back(destination.id, std::clamp(start, 0.7, 3.4));
    }
  }
}

HubScene HubShareScript::scene(double x) const {
  HubScene out;
  out.flights = flights;
  out.total = data.total;
  out.folder = data.folder;
  out.landed = x >= landedAt;
  long long shown = 0;
  for (const HubDestination& destination : data.destinations) {
    int all = 0;
    int landed = 0;
    for (const auto& [id, start] : flights) {
      if (id != destination.id) continue;
      ++all;
      if (x >= start + HubScene::flightSeconds) ++landed;
    }
    // A count of 200 with 25 of its 100 planes landed shows 50. A destination without flights
    // jumps from 0 to its full count at landedAt.
    const double share = all > 0 ? static_cast<double>(landed) / all : (x >= landedAt ? 1 : 0);
    HubDestination drawn = destination;
    drawn.count = static_cast<int>(std::llround(destination.count * share));
    shown += drawn.count;
    out.destinations.push_back(std::move(drawn));
  }
  // The destinations' counts need not add up to the total: seen is capped at it on the way and set
  // to it at the end.
  out.seen = out.landed ? data.total : static_cast<int>(std::min<long long>(data.total, shown));
  return out;
}

HubShareCardTiming HubShareCardTiming::at(double t) {
  HubShareCardTiming out;
  const double fin = clamp01((t - 1.5) / 0.35);
  const double fout = clamp01((t - 6.5) / 0.35);
  out.boardTime = std::isnan(t) ? 0 : std::max(0.0, t - 1.5);
  out.opening = 1 - fin;
  // fin stays 1 after 1.85 s, so the second factor alone fades the board out: at 6.675 s board and
  // closing are both 0.5.
  out.board = fin * (1 - fout);
  out.heading = std::min(1.0, out.boardTime / 0.4);
  out.closing = fout;
  return out;
}

std::string hubShareOpening(const HubShareData& data) {
  const std::string items = data.total == 1 ? "1 item" : groupedInteger(data.total) + " items";
  return items + " in my " + data.folder + ".";
}

std::string hubShareClosing(const HubShareData& data) {
  const std::string collections =
      data.collections == 1 ? "1 collection" : std::to_string(data.collections) + " collections";
  return collections + " and context created";
}

std::string hubShareBaseName(const std::string& folder) {
  // A file name holds 255 bytes: the name is cut (at a character's start) so the longest of
  // the three files, "-frames.mov", still fits.
  constexpr std::size_t room = 255 - std::char_traits<char>::length("Vessik-sorted--frames.mov");
  std::string name = folder;
  if (name.size() > room) {
    // Steps back over UTF-8 continuation bytes. With room at 230 and a three-byte character in
    // bytes 229–231, the cut moves to 229 and drops it whole.
    std::size_t cut = room;
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xc0) == 0x80) --cut;
    name.resize(cut);
  }
  std::replace_if(
      name.begin(), name.end(), [](char c) { return c == '/' || c == ':' || c == '\\'; }, '-');
  return "Vessik-sorted-" + name;
}

}  // namespace vessik::app
