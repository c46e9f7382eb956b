#pragma once

#include <optional>
#include <string>
#include <utility>

#include "look/desk_sound.hpp"

namespace vessik::app::snapshot {

// Writes a 32-bit float mono WAV file; false when the file cannot be written.
bool writeWav(const std::string& path, const PcmBuffer& sound);

// Prints "frames=<n> peak=<max |x|> first-nonzero=<frame|none>".
void printSoundStats(const PcmBuffer& sound);
// Prints samples [from, to) with 6 decimals, one per line (clamped to the sound).
void printSamples(const PcmBuffer& sound, long long from, long long to);

}  // namespace vessik::app::snapshot
