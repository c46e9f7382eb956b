#pragma once
// Fingerprints that tell whether two files on two drives hold the same content: a sampled one
// (size, first and last 64 KiB) for the quick comparison, the full SHA-256 for thorough checking.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/backup/records/destination.hpp"
#include "engine/core/sha256.hpp"
#include "engine/mirror/mirror_file.hpp"

namespace vessik {

inline constexpr std::int64_t sampleBlockSize = 65536;
/// What a sampled fingerprint's text starts with, before the hex digest.
inline constexpr std::string_view samplePrefix = "sample:";
/// Bytes a quick comparison counts as read per file in its progress: two sample blocks at most.
inline constexpr std::int64_t sampleBytesPerFile = 2 * sampleBlockSize;
inline constexpr std::int64_t fullHashChunkSize = 8 * 1024 * 1024;
/// New fingerprints after which the drive index is saved; and the seconds after which it is.
inline constexpr int indexSaveEvery = 300;
inline constexpr double indexSaveAfterSeconds = 30;

class RunControl;
class VolumeInspector;

/// "sample:" + hex SHA-256 over size (8 bytes, little-endian), then the bytes at offset 0 and at
/// max(0, size - 64 KiB), up to 64 KiB each (one block when they coincide). size is the listed
/// size, not one read again. Leaves the file's pages out of the cache. nullopt when the file
/// cannot be opened or read.
std::optional<std::string> sampleFingerprint(const std::filesystem::path& file, std::int64_t size);

/// SHA-256 of the whole file (64 lower-case hex) in 8 MiB chunks past the cache, looking at the
/// control's stop flag before each chunk. nullopt when the file cannot be opened or read; throws
/// EngineError::stopped() when stopped.
std::optional<std::string> fullFingerprint(const std::filesystem::path& file,
                                           const RunControl& control);

/// Fingerprints files listed on drive, in order: sampled, or full hashes when thorough (trusting
/// the drive's manifest for files still there with the recorded size). A fingerprint in the
/// drive's index is trusted while the file's size and modification time are unchanged; new ones
/// are added to the index, which is saved every 300 new fingerprints or 30 seconds (but never
/// sooner after a save than ten times its length), on a stop and at the end. progress gets, per
/// file, its size (thorough) or at most 128 KiB (quick), whether or not it got a fingerprint. Waits
/// while paused; before each file a stop saves the index and throws EngineError::stopped(). Returns
/// path -> fingerprint; files that could not be read are absent.
std::map<std::string, std::string> fingerprints(const std::vector<MirrorFile>& files,
                                                const Destination& drive, bool thorough,
                                                RunControl& control,
                                                const std::function<void(std::int64_t)>& progress);

/// fingerprints() for the files at the positions which gives (in that order), each fingerprint as
/// its digest at the same position of the result (nullopt for a file not read). A fingerprint that
/// the index or the manifest records in any other form than the one written here is not trusted:
/// the file is read again. Given volumes, the index is saved only through the drive's folder held
/// first and then found to be the drive (holdDrive), so a drive pulled since the caller's check
/// leaves its mount point folder untouched.
std::vector<std::optional<Sha256Digest>> fingerprintDigests(
    const std::vector<MirrorFile>& files, const std::vector<std::uint32_t>& which,
    const Destination& drive, bool thorough, RunControl& control,
    const std::function<void(std::int64_t)>& progress, const VolumeInspector* volumes = nullptr);

/// File contents read by the fingerprint code since the process started. Tests and benchmarks
/// compare two readings to prove what a comparison read.
struct ContentReads {
  std::int64_t files = 0;
  std::int64_t bytes = 0;
};
ContentReads contentReadsSoFar();

}  // namespace vessik
