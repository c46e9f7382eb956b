#pragma once
// Fingerprints that tell whether two files on two drives hold the same content: a sampled one
// (size, first and last 64 KiB) for the quick comparison, the full SHA-256 for thorough checking.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace vessik {

inline constexpr std::int64_t sampleBlockSize = 65536;
/// Bytes a quick comparison counts as read per file in its progress: two sample blocks at most.
inline constexpr std::int64_t sampleBytesPerFile = 2 * sampleBlockSize;
inline constexpr std::size_t fullHashChunkSize = 8 * 1024 * 1024;

/// "sample:" + hex SHA-256 over size (8 bytes, little-endian), then the bytes at offset 0 and at
/// max(0, size - 64 KiB), up to 64 KiB each (one block when they coincide). size is the listed
/// size, not one read again. Leaves the file's pages out of the cache. nullopt when the file
/// cannot be opened or read.
std::optional<std::string> sampleFingerprint(const std::filesystem::path& file, std::int64_t size);

/// File contents read by the fingerprint code since the process started. Tests and benchmarks
/// compare two readings to prove what a comparison read.
struct ContentReads {
  std::int64_t files = 0;
  std::int64_t bytes = 0;
};
ContentReads contentReadsSoFar();

}  // namespace vessik
