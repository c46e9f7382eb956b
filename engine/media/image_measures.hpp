#pragma once
// Small grey copies of an image and the two measures taken on them: brightness and sharpness.

#include <cstdint>
#include <optional>
#include <vector>

#include "engine/media/image.hpp"

namespace vessik::media {

struct GreyPixels {
  std::vector<std::uint8_t> bytes;  // one byte per pixel, rows of width bytes
  int width = 0;
  int height = 0;
};

/// An 8-bit grey copy scaled (never up) so its longer side is at most maxSide; each side at least
/// 1 pixel. nullopt for an empty image.
std::optional<GreyPixels> greyPixels(const Image& image, int maxSide);

/// Mean grey level from 0 to 1 on a copy at most 64 pixels on a side; 1 when there is no copy.
double brightness(const Image& image);

/// Population variance of the 4-neighbour Laplacian over the interior pixels of a copy at most 512
/// pixels on a side; +infinity when there is no copy or it is under 3 pixels wide or high.
double sharpness(const Image& image);

}  // namespace vessik::media
