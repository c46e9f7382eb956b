#pragma once
// The desk's two sounds, computed from arithmetic alone: a bell struck once or more, and a
// stamp, alone or followed by strikes; and a stamp track placed inside a longer silence. Every
// sound is deterministic. No Qt.

#include <cstdint>
#include <optional>
#include <vector>

namespace vessik::app {

inline constexpr int kSoundRate = 44100;

// Mono 32-bit float samples at `sampleRate`.
struct PcmBuffer {
  int sampleRate = kSoundRate;
  std::vector<float> samples;
  bool operator==(const PcmBuffer&) const = default;
};

// Which sound: a stamp first or not, then `strikes` bell strikes.
struct DeskSound {
  bool stamp = false;
  int strikes = 0;
  auto operator<=>(const DeskSound&) const = default;
};

// `count` values in −1…1 from a 32-bit linear congruential state starting at `seed`.
std::vector<double> deskNoise(int count, std::uint32_t seed);

// Frames of a sound (0.35 s with no strikes; else lead + 3 s + 0.18 s per further strike), and
// where strike `index` starts.
std::int64_t deskSoundFrames(const DeskSound& sound);
std::int64_t deskStrikeStart(const DeskSound& sound, int index);

// The sound itself; strikes below 0 count as 0. Nothing for a sound longer than 60 s.
std::optional<PcmBuffer> synthesizeDeskSound(const DeskSound& sound);

// A silent track of ⌊length × 44 100⌋ frames holding a stamp and 0…2 strikes (clamped) from
// ⌊start × 44 100⌋ on, cut at the track's ends. A start that is negative drops the frames before
// the track; a start past the end, NaN or infinite leaves the track silent. Nothing for a length
// that is negative, not finite or over ten minutes.
std::optional<PcmBuffer> stampTrack(int strikes, double start, double length);

}  // namespace vessik::app
