#pragma once
// The looking path as its fuzz target and the corpus test drive it: any bytes become a picture of
// small arbitrary dimensions, which goes through the recogniser and the measures the notes take.
// The first two pairs of bytes give the width and the height (little-endian, 1 to 384 each); the
// rest, over and over, give the pixels (blue, green, red). A crash, a sanitizer report or an
// exception is a fault of the path.

#include <cstdint>
#include <string_view>

#include "engine/media/image.hpp"
#include "engine/media/image_measures.hpp"
#include "engine/media/local_recogniser.hpp"
#include "engine/notes/look.hpp"

namespace vessik::fuzz {

inline constexpr int lookLargestSide = 384;

inline media::Image pictureOf(std::string_view bytes) {
  const auto byte = [&](std::size_t i) {
    return i < bytes.size() ? static_cast<unsigned char>(bytes[i]) : 0u;
  };
  media::Image image;
  image.width = 1 + static_cast<int>((byte(0) | byte(1) << 8) % lookLargestSide);
  image.height = 1 + static_cast<int>((byte(2) | byte(3) << 8) % lookLargestSide);
  image.bgr.resize(static_cast<std::size_t>(image.width) * image.height * 3);
  const std::string_view pixels = bytes.size() > 4 ? bytes.substr(4) : std::string_view();
  for (std::size_t i = 0; i < image.bgr.size() && !pixels.empty(); ++i) {
    image.bgr[i] = static_cast<std::uint8_t>(pixels[i % pixels.size()]);
  }
  return image;
}

inline void look(std::string_view bytes) {
  static const media::LocalRecogniser recogniser;
  const media::Image image = pictureOf(bytes);
  LibraryNotes::Tally tally;
  LibraryNotes::lookWithVision(image, tally, recogniser);
  FileNote note;
  LibraryNotes::finishLook(tally, note);
  if (auto print = recogniser.featurePrint(image)) recogniser.printDistance(*print, *print);
  media::brightness(image);
  media::sharpness(image);
  media::greyPixels(image, 64);
}

}  // namespace vessik::fuzz
