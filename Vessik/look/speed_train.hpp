#pragma once
// Where the progress train stands: a pure function of the fraction done (if known), the clock,
// reduced motion and the indicator's width. No Qt.

#include <optional>
#include <string>

namespace vessik::app {

inline constexpr double kTrainWidth = 58;
inline constexpr double kTrainHeight = 14;
inline constexpr double kTrainIndicatorHeight = 18;

struct TrainPlace {
  double travel = 1;           // T: how far the train's left edge can move
  double fraction = 0;         // e: 0…1 along the travel
  double x = 0;                // the train's left edge, T × e
  bool forward = true;         // running (and facing) left to right
  std::optional<double> fill;  // the filled rail's width, when progress is known
  bool speedLines = false;     // the lines show only while shuttling
  std::string label;           // "Working" or "<n> percent"
};

// `progress` that is missing, NaN or infinite means "no progress known": the train shuttles
// (0.75 s a crossing, eased in and out, phase from `seconds` since 2001) or, under reduced
// motion, waits in the middle facing right.
TrainPlace trainPlace(std::optional<double> progress, double seconds, bool reduceMotion,
                      double width);

}  // namespace vessik::app
