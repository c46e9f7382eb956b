#pragma once
// What a drive remembers of its files' fingerprints: ".vessik-index.json" at its root, so that a
// second comparison reads next to nothing.

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "engine/core/json.hpp"

namespace vessik {

struct DriveIndex {
  struct Entry {
    std::int64_t size = 0;
    /// Modification time when the entry was made, seconds since 1970 with the file system's
    /// fraction.
    double modified = 0;
    /// Full SHA-256, 64 lower-case hex.
    std::optional<std::string> sha256;
    /// Sampled fingerprint, "sample:" + 64 lower-case hex.
    std::optional<std::string> sample;

    bool operator==(const Entry&) const = default;
  };

  /// Keyed by the file's path relative to the drive's root, as the drive listing gives it.
  std::map<std::string, Entry> entries;

  bool operator==(const DriveIndex&) const = default;

  static constexpr const char* fileName = ".vessik-index.json";

  /// The index of the drive at root. Never fails: a missing, unreadable or undecodable file gives
  /// the empty index; entries whose path would leave the drive are dropped.
  static DriveIndex load(const std::filesystem::path& root);
  /// Writes the index compactly and atomically at root. Never fails: errors are dropped (the index
  /// is a cache). An index file there that cannot be read is moved aside first, never replaced;
  /// when that move fails nothing is written. Nothing is written when root is not a folder; a
  /// drive's root is given as held open (AnchoredFolder::handlePath), checked to be still there.
  static void write(const std::filesystem::path& root, const DriveIndex& index);
};

/// {"entries": {path: {"size", "modified", "sha256", "sample"}}}; absent hashes are left out.
json::Value toJson(const DriveIndex& index);
/// Requires "entries", and "size" and "modified" in every entry; throws json::DecodeError.
/// Entries whose path would leave the drive are dropped.
DriveIndex driveIndexFromJson(const json::Value& value);
/// The index file's bytes decoded as driveIndexFromJson(json::parse(bytes)) would, but each entry
/// is decoded and dropped from the parsed tree as soon as its object closes, so an index of
/// millions of files never stands in memory as a tree. Throws json::DecodeError.
DriveIndex decodeDriveIndex(std::string_view bytes);

}  // namespace vessik
