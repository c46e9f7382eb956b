#include "motion_timeline.hpp"

#include <algorithm>
#include <cmath>
#include <map>

#include "motions.hpp"

namespace vessik::app {
namespace {

using K = Keyframe::Kind;

Keyframe cubic(double target, double duration) { return {K::cubic, target, duration}; }
Keyframe linear(double target, double duration) { return {K::linear, target, duration}; }
Keyframe move(double target) { return {K::move, target, 0}; }
Keyframe spring(double target, double duration, double response, double damping) {
  return {K::spring, target, duration, response, damping};
}

// Cubic keyframes: a cubic Hermite segment per keyframe whose velocities are chosen the
// Catmull-Rom way (the slope between the neighbouring keyframes; zero at a track's two ends and
// next to a keyframe of another kind), so the curve is smooth and hits every value at its time.
double hermite(double p0, double p1, double v0, double v1, double duration, double s) {
  const double s2 = s * s, s3 = s2 * s;
  return (2 * s3 - 3 * s2 + 1) * p0 + (s3 - 2 * s2 + s) * v0 * duration + (-2 * s3 + 3 * s2) * p1 +
         (s3 - s2) * v1 * duration;
}

// A spring over a fixed duration: the damped oscillator's step response from its start value,
// with the shortfall left at the segment's end spread smoothly over the segment so the value
// lands exactly on the target then.
double springSegment(double from, double to, const Keyframe& k, double t) {
  const double s = springPosition(k.response, k.damping, t);
  const double end = springPosition(k.response, k.damping, k.duration);
  const double f = std::clamp(t / k.duration, 0.0, 1.0);
  const double blend = f * f * (3 - 2 * f);
  return from + (to - from) * (s + (1 - end) * blend);
}

}  // namespace

double Track::duration() const {
  double total = 0;
  for (const auto& k : keyframes) total += k.duration;
  return total;
}

double Track::valueAt(double seconds) const {
  if (keyframes.empty() || !(seconds >= 0)) return initial;
  // Times and values at each keyframe boundary.
  std::vector<double> times{0}, values{initial};
  for (const auto& k : keyframes) {
    times.push_back(times.back() + k.duration);
    values.push_back(k.target);
  }
  auto velocity = [&](std::size_t i) {
    // Only between two cubic keyframes does a boundary get a slope.
    if (i == 0 || i + 1 >= values.size()) return 0.0;
    if (keyframes[i - 1].kind != K::cubic || keyframes[i].kind != K::cubic) return 0.0;
    const double span = times[i + 1] - times[i - 1];
    return span > 0 ? (values[i + 1] - values[i - 1]) / span : 0.0;
  };
  for (std::size_t i = 0; i < keyframes.size(); ++i) {
    const Keyframe& k = keyframes[i];
    const double t0 = times[i], t1 = times[i + 1];
    if (seconds > t1 || (k.duration <= 0 && seconds >= t1)) continue;
    if (k.duration <= 0) return k.target;
    const double from = values[i];
    const double local = seconds - t0;
    const double s = std::clamp(local / k.duration, 0.0, 1.0);
    switch (k.kind) {
      case K::move:
        return k.target;
      case K::linear:
        return from + (k.target - from) * s;
      case K::cubic:
        return hermite(from, k.target, velocity(i), velocity(i + 1), k.duration, s);
      case K::spring:
        return springSegment(from, k.target, k, local);
    }
  }
  return values.back();
}

double Timeline::duration() const {
  double longest = 0;
  for (const auto& t : tracks) longest = std::max(longest, t.duration());
  return longest;
}

std::vector<std::pair<std::string, double>> Timeline::valuesAt(double seconds) const {
  double t = seconds;
  const double length = duration();
  if (loops && length > 0 && std::isfinite(t) && t >= 0) t = std::fmod(t, length);
  std::vector<std::pair<std::string, double>> values;
  for (const auto& track : tracks) values.emplace_back(track.name, track.valueAt(t));
  return values;
}

const Timeline* motionTimeline(std::string_view name) {
  static const std::map<std::string, Timeline, std::less<>> timelines = {
      {"jump",
       {{{"y", 0, {cubic(-30, 0.225), cubic(0, 0.27), cubic(-6, 0.135), cubic(0, 0.27)}},
         {"angle", 0, {cubic(-4, 0.225), cubic(0, 0.27)}},
         {"scaleY", 1, {cubic(1, 0.225), cubic(0.95, 0.27), cubic(1, 0.135)}}}}},
      {"tip",
       {{{"angle", 0, {cubic(-14, 0.35), cubic(-14, 0.3), cubic(0, 0.35)}},
         {"x", 0, {cubic(-2, 0.35), cubic(-2, 0.3), cubic(0, 0.35)}},
         {"y", 0, {cubic(-6, 0.35), cubic(-6, 0.3), cubic(0, 0.35)}}}}},
      {"pop",
       {{{"scale", 1, {move(0.92), spring(1, 0.35, 0.35, 0.55)}},
         {"y", 0, {move(6), spring(0, 0.35, 0.35, 0.55)}},
         {"opacity", 1, {move(0.4), linear(1, 0.35)}}}}},
      {"walk", {{{"value", 0, {cubic(1, 0.25), cubic(0, 0.25)}}}, true}},
      {"breathe", {{{"value", 0, {cubic(2, 1.6), cubic(0, 1.6)}}}, true}},
      {"ring",
       {{{"angle",
          0,
          {cubic(20, 0.135), cubic(-16, 0.18), cubic(9, 0.18), cubic(-4, 0.18),
           cubic(0, 0.225)}}}}},
      {"ding",
       {{{"opacity", 0, {linear(1, 0.32), linear(1, 0.96), linear(0, 0.32)}},
         {"y", 6, {cubic(-20, 1.6)}}}}},
      {"snooze",
       {{{"opacity", 0, {linear(1, 0.78), linear(0, 1.82)}},
         {"x", 0, {cubic(18, 2.6)}},
         {"y", 0, {cubic(-34, 2.6)}},
         {"scale", 0.8, {cubic(1.1, 2.6)}}},
        true}},
  };
  const auto it = timelines.find(name);
  return it == timelines.end() ? nullptr : &it->second;
}

std::vector<std::string_view> motionTimelineNames() {
  return {"jump", "tip", "pop", "walk", "breathe", "ring", "ding", "snooze"};
}

}  // namespace vessik::app
