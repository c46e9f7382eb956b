#include "speed_train.hpp"

#include <algorithm>
#include <cmath>

namespace vessik::app {

TrainPlace trainPlace(std::optional<double> progress, double seconds, bool reduceMotion,
                      double width) {
  TrainPlace place;
  const double w = std::isfinite(width) ? width : 0;
  place.travel = std::max(1.0, w - kTrainWidth);
  // NaN or ±inf has no whole percent and no place on the rail: treat it as unknown.
  if (progress && !std::isfinite(*progress)) progress.reset();
  if (progress) {
    const double p = *progress;
    place.fraction = p <= 0 ? 0 : std::min(p, 1.0);
    place.forward = true;
    place.x = place.travel * place.fraction;
    place.fill = std::max(0.0, place.x + kTrainWidth * p);
    // Halves away from zero; the clamp keeps the conversion defined for any finite fraction.
    const double percent = std::round(std::clamp(p * 100, -1e15, 1e15));
    place.label = std::to_string(static_cast<long long>(percent)) + " percent";
    return place;
  }
  place.label = "Working";
  if (reduceMotion || !std::isfinite(seconds)) {
    place.fraction = 0.5;
    place.forward = true;
    place.x = place.travel * place.fraction;
    return place;
  }
  double phase = std::fmod(seconds, 1.5);
  if (phase < 0) phase += 1.5;
  const double u = phase / 0.75;
  place.forward = u < 1;
  const double s = place.forward ? u : 2 - u;
  place.fraction = s < 0.5 ? 2 * s * s : 1 - (2 - 2 * s) * (2 - 2 * s) / 2;
  place.x = place.travel * place.fraction;
  place.speedLines = true;
  return place;
}

}  // namespace vessik::app
