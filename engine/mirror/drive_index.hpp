#pragma once
// What a drive remembers of its files' fingerprints: ".vessik-index.json" at its root, so that a
// second comparison reads next to nothing.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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
  /// The largest index file read: about two million files' entries (a 24 TB drive of 12 MB
  /// pictures). A larger one is unreadable, and set aside before the next write.
  static constexpr std::size_t largestFile = std::size_t{512} << 20;

  /// The index of the drive at root. Never fails: a missing, unreadable or undecodable file gives
  /// the empty index; entries whose path would leave the drive are dropped.
  static DriveIndex load(const std::filesystem::path& root);
  /// Writes the index compactly and atomically at root. Never fails: errors are dropped (the index
  /// is a cache). An index file there that cannot be read is moved aside first, never replaced;
  /// when that move fails nothing is written. Nothing is written when root is not a folder; a
  /// drive's root is given as held open (AnchoredFolder::handlePath), checked to be still there.
  static void write(const std::filesystem::path& root, const DriveIndex& index);
  /// Removes the temporaries that index saves killed before their rename left at root (a live
  /// save's, locked by its writer, stays). Never fails.
  static void removeStaleTemporaries(const std::filesystem::path& root);
};

/// A drive's index as a job holds it while it works: each entry one fixed-size record, its path and
/// hashes in one buffer (a well-formed hash as its 32 bytes), found by path through a table of
/// record numbers: about a third of the memory of DriveIndex.
/// Stored and read exactly as DriveIndex is.
class PackedDriveIndex {
 public:
  std::size_t size() const { return records_.size(); }
  /// The entry of path, made whole; nullopt when there is none.
  std::optional<DriveIndex::Entry> find(std::string_view path) const;
  /// Adds the entry, or replaces path's.
  void put(std::string_view path, const DriveIndex::Entry& entry);
  /// Every entry made whole.
  DriveIndex unpacked() const;
  /// Room for this many more entries, of this many bytes of paths in all, each with one hash:
  /// an index about to grow by a known list then takes its final room once rather than a copy of
  /// itself at each doubling.
  void reserveMore(std::size_t entries, std::size_t pathBytes);

  /// What DriveIndex::load gives for root, packed. Never fails.
  static PackedDriveIndex load(const std::filesystem::path& root);
  /// What decodeDriveIndex gives, packed. Throws json::DecodeError.
  static PackedDriveIndex decode(std::string_view bytes);
  /// DriveIndex::write for this index: the same file rules and the same bytes, handed to the file
  /// a piece at a time, so that the encoded index is never held whole.
  static void write(const std::filesystem::path& root, const PackedDriveIndex& index);
  /// encodeDriveIndex(unpacked()) byte for byte, handed to sink in pieces of about a megabyte.
  /// Throws json::JsonError as encodeDriveIndex does (sink may have had pieces before).
  void encode(const std::function<void(std::string_view)>& sink) const;

 private:
  struct Record {
    std::int64_t size = 0;
    double modified = 0;
    std::uint64_t text = 0;  // where the path starts in texts_; the hashes follow it
    std::uint32_t pathLength = 0;
    std::uint32_t shaLength = 0;     // bytes in texts_: 32 when packed, else the text's
    std::uint32_t sampleLength = 0;  // the same
    std::uint8_t forms = 0;          // which hashes are there, and which are packed
  };
  std::string_view pathOf(const Record& record) const;
  /// Slot of path in table_, or of the empty slot where it would go.
  std::size_t slotOf(std::string_view path) const;
  void grow();
  /// Record numbers in plain byte order of their paths (the order the file is written in): those
  /// of order_ merged with the records added since it was made.
  const std::vector<std::uint32_t>& sortedOrder() const;

  std::vector<Record> records_;
  std::string texts_;
  std::vector<std::uint32_t> table_;  // record number per slot; empty slots hold emptySlot
  // Sorted when the index is written; records past it were added since.
  mutable std::vector<std::uint32_t> order_;
};

/// Saves of one drive's index kept apart by ten times their own length. A save rewrites the whole
/// index, which on a drive of a hundred thousand files takes a good part of a second: however
/// often a job would save, saving then costs a bounded share of its time. The first save is never
/// held back.
class IndexSaveSpacing {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr int spacing = 10;

  IndexSaveSpacing() : lastSave_(Clock::now()) {}
  /// Since the last save ended, or since this was made.
  Clock::duration sinceLastSave() const { return Clock::now() - lastSave_; }
  /// Whether a save now comes at least ten times the last one's length after it.
  bool spacedEnough() const { return sinceLastSave() >= spacing * lastTook_; }
  /// A save that began at started has just ended.
  void saved(Clock::time_point started) {
    lastSave_ = Clock::now();
    lastTook_ = lastSave_ - started;
  }

 private:
  Clock::time_point lastSave_;
  Clock::duration lastTook_{};
};

/// {"entries": {path: {"size", "modified", "sha256", "sample"}}}; absent hashes are left out.
json::Value toJson(const DriveIndex& index);
/// The index file's bytes: json::writeCompact(toJson(index)) byte for byte, written straight from
/// the entries, so that saving a large index builds no tree. Throws json::JsonError for a path or
/// hash that is not valid UTF-8 or a time that is not finite.
std::string encodeDriveIndex(const DriveIndex& index);
/// Requires "entries", and "size" and "modified" in every entry; throws json::DecodeError.
/// Entries whose path would leave the drive are dropped.
DriveIndex driveIndexFromJson(const json::Value& value);
/// The index file's bytes decoded as driveIndexFromJson(json::parse(bytes)) would, but each entry
/// is decoded and dropped from the parsed tree as soon as its object closes, so an index of
/// millions of files never stands in memory as a tree. Throws json::DecodeError.
DriveIndex decodeDriveIndex(std::string_view bytes);

}  // namespace vessik
