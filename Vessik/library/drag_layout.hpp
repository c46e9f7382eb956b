#pragma once
// Where the pictures of a file drag lie: up to four pictures of 120 x 75 points, each 4 points
// further right and down than the one before, the first centred on the press. No Qt.

#include <cstddef>

namespace vessik::app {

struct DragLayout {
  static constexpr double pictureWidth = 120;
  static constexpr double pictureHeight = 75;
  static constexpr double step = 4;

  /// The offset (right and down, in points) of the picture of file index: the fifth and later
  /// lie where the fourth does.
  static double offset(std::size_t index);
  /// The pictures drawn for count files (those after the fourth would lie under it).
  static std::size_t pictures(std::size_t count);
  /// The size of the picture holding them all, and the press's place in it (the first's centre).
  static double width(std::size_t count);
  static double height(std::size_t count);
  static constexpr double hotSpotX = pictureWidth / 2;
  static constexpr double hotSpotY = pictureHeight / 2;
};

}  // namespace vessik::app
