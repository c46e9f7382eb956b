#pragma once
// Faces found one scale at a time (internal to the media layer: includes OpenCV).
//
// The cascade detector keeps, for every scale it looks at, a copy of the picture with its sums,
// all in one buffer that only ever grows: some 20 MiB for a 1024-pixel photo, held by each look's
// cascade between looks. Asked for one scale at a time, it holds one scale's (2 to 4 MiB). The
// scales, the windows looked at and the grouping of what they find are the detector's own, so the
// faces are those it finds in one call.

#include <opencv2/core.hpp>
#include <opencv2/objdetect.hpp>
#include <vector>

namespace vessik::media {

/// The faces `cascade` finds in the 8-bit grey `grey` at windows of minSide pixels or more,
/// growing by `step` from the cascade's own window, grouped as detectMultiScale groups them with
/// `neighbours` (0: every window found, ungrouped). In no particular order.
inline std::vector<cv::Rect> facesScaleByScale(cv::CascadeClassifier& cascade, const cv::Mat& grey,
                                               double step, int neighbours, int minSide) {
  // The detector's own scale grouping: a candidate's neighbours are its fellows within 20 %.
  constexpr double groupingShare = 0.2;
  const cv::Size window = cascade.getOriginalWindowSize();
  std::vector<cv::Rect> found;
  if (window.width <= 0 || window.height <= 0) return found;
  // The detector's own sequence of scales, from its window up to the picture's size.
  for (double factor = 1;; factor *= step) {
    const cv::Size size(cvRound(window.width * factor), cvRound(window.height * factor));
    if (size.width > grey.cols || size.height > grey.rows) break;
    if (size.width < minSide || size.height < minSide) continue;
    std::vector<cv::Rect> atScale;
    cascade.detectMultiScale(grey, atScale, step, 0, 0, size, size);
    found.insert(found.end(), atScale.begin(), atScale.end());
  }
  cv::groupRectangles(found, neighbours, groupingShare);
  return found;
}

}  // namespace vessik::media
