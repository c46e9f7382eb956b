/*
 * Synthesizes a stamp and bell strikes as samples, using seeded noise and decaying sines, so the
 * same request gives the same sound. synthesizeDeskSound sizes two equal layers with
 * deskSoundFrames, lets addStamp and addStrikes add into them, then levels each by its own peak
 * and mixes them. stampTrack lays that result into a silent track of a given length. Positions are
 * counted in frames at kSoundRate.
 */
#include "desk_sound.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace vessik::app {
namespace {

constexpr double sr = kSoundRate;
constexpr double twoPi = 2 * std::numbers::pi;

struct Partial {
  double frequency;
  double amplitude;
  double decay;
};

// Frequencies are in hertz; decay is the time in seconds in which a partial falls to 1/e, about 37
// %.
constexpr std::array<Partial, 3> kThump = {
    {{210, 1.0, 0.045}, {330, 0.6, 0.03}, {620, 0.3, 0.015}}};

struct BellPartial {
  double ratio;
  double amplitude;
  double decay;
};

// Ratios are multiplied by 2100 Hz in addStrikes. The close pair 1.0 and 1.0027 gives 2100 and
// 2105.67 Hz, which beat between five and six times a second.
constexpr std::array<BellPartial, 7> kBell = {{{1.0, 1.0, 2.6},
                                               {1.0027, 0.6, 2.4},
                                               {2.32, 0.5, 1.1},
                                               {2.334, 0.25, 1.0},
                                               {4.25, 0.3, 0.5},
                                               {6.63, 0.15, 0.25},
                                               {9.2, 0.08, 0.12}}};

// One decaying partial, amplitude × e^(−t / decay) × sin(2π f t), sample by sample: the decay
// and the turn of the phase are constant factors per sample, so each sample costs a few
// multiplications instead of an exponential and a sine.
class Voice {
 public:
  Voice() = default;
  Voice(double amplitude, double decay, double frequency)
      : envelope_(amplitude),
        decayStep_(std::exp(-1.0 / (sr * decay))),
        turnCos_(std::cos(twoPi * frequency / sr)),
        turnSin_(std::sin(twoPi * frequency / sr)) {}

  // Returns the current sample before stepping, so a voice starts at exactly 0. A step shrinks the
  // envelope and rotates (cos_, sin_) by one sample's phase angle.
  double next() {
    const double value = envelope_ * sin_;
    envelope_ *= decayStep_;
    // Held aside because the next line still needs the old cos_.
    const double c = cos_ * turnCos_ - sin_ * turnSin_;
    sin_ = sin_ * turnCos_ + cos_ * turnSin_;
    cos_ = c;
    return value;
  }

 private:
  double envelope_ = 0;
  double decayStep_ = 1;
  double turnCos_ = 1, turnSin_ = 0;
  double cos_ = 1, sin_ = 0;
};

// Seconds before the first strike, which leave the stamp room to be heard first.
double lead(const DeskSound& sound) { return sound.stamp ? 0.35 : 0.0; }

// Adds a 30 ms noise click at the start and, from 35 ms on, the thump with a short rasp over it.
// The loops also stop at the layer's end.
void addStamp(std::vector<double>& layer) {
  const auto size = static_cast<std::int64_t>(layer.size());
  const int clickCount = static_cast<int>(0.03 * sr);
  const std::vector<double> click = deskNoise(clickCount, 777);
  for (std::int64_t i = 0; i < clickCount && i < size; ++i) {
    const double t = static_cast<double>(i) / sr;
    const double previous = i > 0 ? click[static_cast<std::size_t>(i - 1)] : 0.0;
    // Subtracting the previous noise value cancels slow movement and keeps the sharp, bright part
    // of the noise.
    layer[static_cast<std::size_t>(i)] +=
        0.7 * (click[static_cast<std::size_t>(i)] - previous) * std::exp(-t / 0.003);
  }
  const auto thumpStart = static_cast<std::int64_t>(0.035 * sr);
  const int raspCount = static_cast<int>(0.12 * sr);
  const std::vector<double> rasp = deskNoise(raspCount, 4242);
  double lowPass = 0;
  std::array<Voice, kThump.size()> thump;
  for (std::size_t i = 0; i < kThump.size(); ++i) {
    thump[i] = Voice(kThump[i].amplitude, kThump[i].decay, kThump[i].frequency);
  }
  for (std::int64_t frame = thumpStart; frame < size; ++frame) {
    const std::int64_t k = frame - thumpStart;
    const double t = static_cast<double>(k) / sr;
    double tone = 0;
    for (Voice& v : thump) tone += v.next();
    if (k < raspCount) {
      // A one-pole low-pass: the value moves a quarter of the way to each new noise sample, which
      // dulls the rasp.
      lowPass += 0.25 * (rasp[static_cast<std::size_t>(k)] - lowPass);
      tone += 1.2 * lowPass * std::exp(-t / 0.015);
    }
    // Fades in over the first millisecond, so the thump does not begin with a jump.
    layer[static_cast<std::size_t>(frame)] += tone * std::min(1.0, t / 0.001);
  }
}

// Each strike gets fresh voices and rings on to the end of the layer, so its tail adds to the
// strikes that follow.
void addStrikes(std::vector<double>& layer, const DeskSound& sound) {
  const auto size = static_cast<std::int64_t>(layer.size());
  const int clickCount = static_cast<int>(0.02 * sr);
  const std::vector<double> click = deskNoise(clickCount, 12345);
  for (int strike = 0; strike < sound.strikes; ++strike) {
    const double gain = strike == 0 ? 1.0 : 0.85;
    const std::int64_t start = deskStrikeStart(sound, strike);
    std::array<Voice, kBell.size()> voices;
    for (std::size_t i = 0; i < kBell.size(); ++i) {
      voices[i] = Voice(kBell[i].amplitude, kBell[i].decay, 2100 * kBell[i].ratio);
    }
    for (std::int64_t frame = start; frame < size; ++frame) {
      const std::int64_t j = frame - start;
      const double t = static_cast<double>(j) / sr;
      double tone = 0;
      for (Voice& v : voices) tone += v.next();
      if (t / 0.0015 <= 1) tone *= t / 0.0015;
      if (j < clickCount) {
        const double previous = j > 0 ? click[static_cast<std::size_t>(j - 1)] : 0.0;
        tone += 0.6 * (click[static_cast<std::size_t>(j)] - previous) * std::exp(-t / 0.0025);
      }
      layer[static_cast<std::size_t>(frame)] += gain * tone;
    }
  }
}

double peakOf(const std::vector<double>& layer) {
  // Starting above zero keeps the later division defined for a silent layer.
  double peak = 0.0001;
  for (double v : layer) peak = std::max(peak, std::abs(v));
  return peak;
}

}  // namespace

// A linear congruential generator: the same seed gives the same values in each run. A count of
// zero or less gives an empty list.
std::vector<double> deskNoise(int count, std::uint32_t seed) {
  std::vector<double> values;
  values.reserve(static_cast<std::size_t>(std::max(0, count)));
  std::uint32_t state = seed;
  for (int i = 0; i < count; ++i) {
    state = state * 1103515245u + 12345u;  // wraps modulo 2^32
    // The low 31 bits are scaled to 0..1, then stretched to -1..1.
    values.push_back(static_cast<double>(state & 0x7FFFFFFFu) / 2147483647.0 * 2 - 1);
  }
  return values;
}

std::int64_t deskSoundFrames(const DeskSound& sound) {
  const int strikes = std::max(0, sound.strikes);
  if (strikes == 0) return static_cast<std::int64_t>(0.35 * sr);
  // The last strike gets 3 seconds to ring out: a stamp with two strikes lasts 0.35 + 3.0 + 0.18 =
  // 3.53 seconds.
  return static_cast<std::int64_t>((lead(sound) + 3.0 + 0.18 * (strikes - 1)) * sr);
}

std::int64_t deskStrikeStart(const DeskSound& sound, int index) {
  return static_cast<std::int64_t>(lead(sound) * sr) + static_cast<std::int64_t>(index * 0.18 * sr);
}

std::optional<PcmBuffer> synthesizeDeskSound(const DeskSound& asked) {
  DeskSound sound = asked;
  sound.strikes = std::max(0, sound.strikes);
  const std::int64_t frames = deskSoundFrames(sound);
  // Checked before the layers are allocated, so a huge strike count costs no memory. With a stamp,
  // 315 strikes (59.87 s) pass and 316 (60.05 s) do not.
  if (frames > static_cast<std::int64_t>(60 * sr)) return std::nullopt;
  std::vector<double> stamp(static_cast<std::size_t>(frames), 0.0);
  std::vector<double> bell(static_cast<std::size_t>(frames), 0.0);
  if (sound.stamp) addStamp(stamp);
  if (sound.strikes > 0) addStrikes(bell, sound);
  const double stampPeak = peakOf(stamp), bellPeak = peakOf(bell);
  PcmBuffer buffer;
  buffer.samples.resize(static_cast<std::size_t>(frames));
  for (std::size_t i = 0; i < buffer.samples.size(); ++i) {
    // After levelling, the stamp reaches at most 0.9 and the bell 0.8; where loud parts coincide
    // the sum can pass 1, hence the clamp.
    const double mixed = 0.9 * stamp[i] / stampPeak + 0.8 * bell[i] / bellPeak;
    buffer.samples[i] = static_cast<float>(std::clamp(mixed, -1.0, 1.0));
  }
  return buffer;
}

std::optional<PcmBuffer> stampTrack(int strikes, double start, double length) {
  if (!std::isfinite(length) || length < 0 || length > 600) return std::nullopt;
  PcmBuffer track;
  track.samples.assign(static_cast<std::size_t>(length * sr), 0.0f);
  // A start far before the track (the whole sound lies before it) or past its end: silence.
  if (!std::isfinite(start) || start * sr >= static_cast<double>(track.samples.size()) ||
      start * sr < -1e7) {
    return track;
  }
  // At most two strikes, so the sound stays far below the 60-second limit.
  const auto sound = synthesizeDeskSound({true, std::clamp(strikes, 0, 2)});
  if (!sound) return std::nullopt;
  // The range check above keeps this product small enough to convert. A negative start skips the
  // sound's beginning: at -0.1 its first tenth of a second falls before the track, and the loop
  // drops it as it drops what runs past the end.
  const auto offset = static_cast<std::int64_t>(start * sr);
  const auto size = static_cast<std::int64_t>(track.samples.size());
  for (std::int64_t i = 0; i < static_cast<std::int64_t>(sound->samples.size()); ++i) {
    const std::int64_t at = offset + i;
    if (at >= 0 && at < size) {
      track.samples[static_cast<std::size_t>(at)] = sound->samples[static_cast<std::size_t>(i)];
    }
  }
  return track;
}

}  // namespace vessik::app
