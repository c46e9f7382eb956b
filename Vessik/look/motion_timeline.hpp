#pragma once
// Keyframe timelines as pure functions of time: tracks of cubic, move, spring and linear
// keyframes, and the mascot's and the desk's motions built from them. No Qt.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vessik::app {

struct Keyframe {
  enum class Kind { cubic, move, spring, linear };
  Kind kind = Kind::cubic;
  double target = 0;
  double duration = 0;  // seconds; a move takes none
  double response = 0;  // springs only
  double damping = 0;   // springs only
};

// One animated value: its start value and keyframes that follow one another.
struct Track {
  std::string name;
  double initial = 0;
  std::vector<Keyframe> keyframes;
  double duration() const;
  // The value `seconds` after the start; the start value before it, the last target after it.
  double valueAt(double seconds) const;
};

// Tracks that start together.
struct Timeline {
  std::vector<Track> tracks;
  bool loops = false;  // a loop starts again at the end of its longest track
  double duration() const;
  // Each track's name and value at `seconds` (wrapped for a loop).
  std::vector<std::pair<std::string, double>> valuesAt(double seconds) const;
};

// The named timelines: jump, tip, pop, walk, breathe, ring, ding, snooze. Fields are in the
// order the values are listed for each motion.
const Timeline* motionTimeline(std::string_view name);
std::vector<std::string_view> motionTimelineNames();

}  // namespace vessik::app
