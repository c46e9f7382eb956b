#pragma once
// Between media::Image and OpenCV matrices (internal to the media layer: includes OpenCV).

#include <opencv2/core.hpp>

#include "engine/media/image.hpp"

namespace vessik::media {

/// A matrix over the image's bytes (no copy): the image must outlive it.
inline cv::Mat asMat(const Image& image) {
  return cv::Mat(image.height, image.width, CV_8UC3, const_cast<std::uint8_t*>(image.bgr.data()));
}

/// A copy of an 8-bit BGR matrix.
inline Image fromMat(const cv::Mat& bgr) {
  Image out;
  out.width = bgr.cols;
  out.height = bgr.rows;
  out.bgr.resize(static_cast<std::size_t>(bgr.cols) * bgr.rows * 3);
  cv::Mat target(bgr.rows, bgr.cols, CV_8UC3, out.bgr.data());
  bgr.copyTo(target);
  return out;
}

/// OpenCV runs on the calling thread only: the looks are already parallel, and a thread pool per
/// call only adds waiting on a busy machine. Called before the media layer's first OpenCV work.
void useOneOpenCvThread();

/// Scales down (never up) so the longer side is at most maxSide.
cv::Mat fitInside(const cv::Mat& image, int maxSide);

}  // namespace vessik::media
