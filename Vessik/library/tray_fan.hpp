#pragma once
// How the tray fans out the first checked files' thumbnails and where its count sits. No Qt.

#include <cstddef>
#include <vector>

namespace vessik::app {

struct TrayFan {
  /// One thumbnail of the stack, the first at the bottom: its turn about its centre in degrees
  /// (negative: anticlockwise) and its offset in points from the stack's top-left corner.
  struct Thumb {
    double angle = 0;
    double dx = 0;
    double dy = 0;
    bool operator==(const Thumb&) const = default;
  };
  std::vector<Thumb> thumbs;  // at most three; the top one stands straight
  std::size_t badge = 0;      // the number of checked files
  bool operator==(const TrayFan&) const = default;
};

/// The fan of checked files.
TrayFan trayFan(std::size_t checked);

}  // namespace vessik::app
