/*
 * Measures how bright and how sharp a picture is. Both measures work on a shrunken grey copy from
 * greyPixels, which bounds their cost and makes results from different picture sizes easier to
 * compare. Without a usable copy they return 1 and infinity.
 */
#include "engine/media/image_measures.hpp"

#include <limits>
#include <opencv2/imgproc.hpp>

#include "engine/media/opencv_image.hpp"

namespace vessik::media {

std::optional<GreyPixels> greyPixels(const Image& image, int maxSide) {
  // A buffer shorter than the stated size would make OpenCV read past its end.
  if (image.empty() ||
      image.bgr.size() < static_cast<std::size_t>(image.width) * image.height * 3) {
    return std::nullopt;
  }
  try {
    const double scale =
        std::min(1.0, static_cast<double>(maxSide) / std::max(image.width, image.height));
    GreyPixels out;
    out.width = std::max(1, static_cast<int>(image.width * scale));
    out.height = std::max(1, static_cast<int>(image.height * scale));
    cv::Mat grey;
    cv::cvtColor(asMat(image), grey, cv::COLOR_BGR2GRAY);
    out.bytes.resize(static_cast<std::size_t>(out.width) * out.height);
    // target wraps out.bytes. Its size and type already match the result, so OpenCV writes in
    // place instead of allocating elsewhere.
    cv::Mat target(out.height, out.width, CV_8UC1, out.bytes.data());
    if (out.width == image.width && out.height == image.height) {
      grey.copyTo(target);
    } else {
      cv::resize(grey, target, target.size(), 0, 0, cv::INTER_AREA);
    }
    return out;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

double brightness(const Image& image) {
  auto grey = greyPixels(image, 64);
  if (!grey || grey->bytes.empty()) return 1;
  std::uint64_t sum = 0;
  for (std::uint8_t b : grey->bytes) sum += b;
  return static_cast<double>(sum) / static_cast<double>(grey->bytes.size()) / 255.0;
}

double sharpness(const Image& image) {
  auto grey = greyPixels(image, 512);
  if (!grey || grey->width < 3 || grey->height < 3) {
    return std::numeric_limits<double>::infinity();
  }
  const int w = grey->width;
  const auto p = [&](int x, int y) { return static_cast<double>(grey->bytes[y * w + x]); };
  double sum = 0;
  double squares = 0;
  for (int y = 1; y < grey->height - 1; ++y) {
    for (int x = 1; x < w - 1; ++x) {
      // Zero on flat areas, up to 1020 either way at an isolated extreme pixel.
      const double l = 4 * p(x, y) - p(x - 1, y) - p(x + 1, y) - p(x, y - 1) - p(x, y + 1);
      sum += l;
      squares += l * l;
    }
  }
  const double n = static_cast<double>(w - 2) * (grey->height - 2);
  // Mean of squares minus squared mean. A 3x3 copy has one interior pixel, so its variance is 0
  // whatever it shows.
  return squares / n - (sum / n) * (sum / n);
}

}  // namespace vessik::media
