/*
 * Writes a mono float sound as a WAV file, or prints figures about it as text. The header fields
 * go out one after another in the order the format fixes, through helpers that put the low byte
 * first whatever the host's byte order. The two printing functions only read the buffer.
 */
#include "sound_mode.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>

namespace vessik::app::snapshot {
namespace {

// Low byte first: 0x01020304 is written as 04 03 02 01.
void put32(std::ofstream& out, std::uint32_t v) {
  const char bytes[4] = {static_cast<char>(v), static_cast<char>(v >> 8),
                         static_cast<char>(v >> 16), static_cast<char>(v >> 24)};
  out.write(bytes, 4);
}
void put16(std::ofstream& out, std::uint16_t v) {
  const char bytes[2] = {static_cast<char>(v), static_cast<char>(v >> 8)};
  out.write(bytes, 2);
}

}  // namespace

bool writeWav(const std::string& path, const PcmBuffer& sound) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) return false;
  const auto dataBytes = static_cast<std::uint32_t>(sound.samples.size() * 4);
  out.write("RIFF", 4);
  // The size counts what follows this field: 4 bytes for "WAVE", 24 for the format chunk and 8 for
  // the data chunk's header make 36, plus the samples.
  put32(out, 36 + dataBytes);
  out.write("WAVE", 4);
  out.write("fmt ", 4);
  put32(out, 16);
  put16(out, 3);  // IEEE float
  put16(out, 1);  // mono
  put32(out, static_cast<std::uint32_t>(sound.sampleRate));
  put32(out, static_cast<std::uint32_t>(sound.sampleRate * 4));
  put16(out, 4);
  put16(out, 32);
  out.write("data", 4);
  put32(out, dataBytes);
  for (float sample : sound.samples) {
    std::uint32_t bits;
    static_assert(sizeof bits == sizeof sample);
    // Copies the float's bit pattern unchanged; a cast would convert the value to an integer.
    std::memcpy(&bits, &sample, sizeof bits);
    put32(out, bits);
  }
  // Flushing first brings out errors still held back by buffering, and an earlier failed write
  // keeps the stream in a failed state.
  return static_cast<bool>(out.flush());
}

void printSoundStats(const PcmBuffer& sound) {
  double peak = 0;
  long long first = -1;
  for (std::size_t i = 0; i < sound.samples.size(); ++i) {
    const double v = std::abs(static_cast<double>(sound.samples[i]));
    peak = std::max(peak, v);
    if (first < 0 && sound.samples[i] != 0) first = static_cast<long long>(i);
  }
  std::printf("frames=%zu peak=%.6f first-nonzero=%s\n", sound.samples.size(), peak,
              first < 0 ? "none" : std::to_string(first).c_str());
}

void printSamples(const PcmBuffer& sound, long long from, long long to) {
  const auto size = static_cast<long long>(sound.samples.size());
  // With two samples, the range -5 to 3 prints samples 0 and 1; an empty or reversed range prints
  // nothing.
  for (long long i = std::max(0LL, from); i < std::min(to, size); ++i) {
    std::printf("%.6f\n", static_cast<double>(sound.samples[static_cast<std::size_t>(i)]));
  }
}

}  // namespace vessik::app::snapshot
