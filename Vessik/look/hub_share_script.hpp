#pragma once
// The sort clip's animation, made once from its data: the planes each destination gets and when
// each takes off, the board at any moment of its own clock, and how the card's three scenes
// (the opening sentence, the board, the closing sentences) fade over the clip's time.

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "Vessik/sortwords/hub_share_data.hpp"
#include "hub_scene.hpp"

namespace vessik::app {

struct HubShareScript {
  HubShareData data;
  std::vector<std::pair<std::string, double>> flights;  // (destination id, take-off second)
  std::map<std::string, int> planes;                    // planes per destination id

  static constexpr double boardStart = 1.5;  // the card's second at which the board's clock starts
  static constexpr double landedAt = 4.5;    // every plane has landed by then (board clock)

  /// At most 150 planes shared by count (at least one each), taking off over 0.7–3.4 s with a
  /// small fixed jitter per destination and plane.
  explicit HubShareScript(HubShareData data);

  /// The board at x seconds of its own clock: counts grow as their planes land; from 4.5 s the
  /// whole sort.
  HubScene scene(double x) const;
};

/// How the card's layers show at t seconds of the clip.
struct HubShareCardTiming {
  double opening = 1;    // the opening sentence (fades out 1.5–1.85 s)
  double board = 0;      // the board (fades in 1.5–1.85 s, out 6.5–6.85 s)
  double heading = 0;    // the board's heading, within the board (fades in over its first 0.4 s)
  double closing = 0;    // the closing sentences (fade in 6.5–6.85 s)
  double boardTime = 0;  // the board's clock: t − 1.5, at least 0

  static HubShareCardTiming at(double t);
};

/// "1 item in my <folder>." or "<total, grouped> items in my <folder>."
std::string hubShareOpening(const HubShareData& data);
/// "1 collection and context created" or "<collections, plain> collections and context created".
std::string hubShareClosing(const HubShareData& data);
/// The still's and clip's base name: "Vessik-sorted-" and the folder with "/", ":" and "\" as "-",
/// cut so that every file name made from it fits in 255 bytes.
std::string hubShareBaseName(const std::string& folder);

}  // namespace vessik::app
