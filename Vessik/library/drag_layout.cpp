/*
 * Sizes a pile of drag pictures from the number of files: the last drawn picture's offset is added
 * to one picture's size.
 */
#include "Vessik/library/drag_layout.hpp"

#include <algorithm>

namespace vessik::app {

double DragLayout::offset(std::size_t index) {
  return static_cast<double>(std::min<std::size_t>(index, 3)) * step;
}

std::size_t DragLayout::pictures(std::size_t count) { return std::min<std::size_t>(count, 4); }

double DragLayout::width(std::size_t count) {
  // Zero is answered first because pictures(0) - 1 would wrap round; five files give 120 + 12 =
  // 132.
  return count == 0 ? 0 : pictureWidth + offset(pictures(count) - 1);
}

double DragLayout::height(std::size_t count) {
  return count == 0 ? 0 : pictureHeight + offset(pictures(count) - 1);
}

}  // namespace vessik::app
