#pragma once
// A decoded picture as the media layer hands it around: 8-bit BGR, rows packed, no library types.

#include <cstdint>
#include <vector>

namespace vessik::media {

struct Image {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> bgr;  // width * height * 3 bytes, blue first

  bool empty() const { return width <= 0 || height <= 0; }
};

/// Images whose header claims more pixels than this are not decoded (a hostile header can claim
/// 100,000 x 100,000). A JPEG is decoded at a reduced size, so it may claim more.
inline constexpr std::int64_t maxDecodedPixels = 120'000'000;
inline constexpr std::int64_t maxJpegPixels = 600'000'000;

}  // namespace vessik::media
