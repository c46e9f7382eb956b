#pragma once
// The per-copy record of verified files: "vessik-manifest.json" atop the folder it describes.
// It lists every verified file below that folder by its relative path. It is only ever extended:
// in place when it is in the writer's own layout, else rewritten whole and atomically.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/dates.hpp"
#include "engine/core/json.hpp"

namespace vessik {

class PackedEntries;

struct ManifestEntry {
  /// SHA-256 of the content, 64 lower-case hex characters.
  std::string sha256;
  /// Relative to the manifest's folder, "/" between components.
  std::string path;
  std::int64_t size = 0;
  Date captureDate;
  std::string camera;
  std::string runId;
  std::string originalName;
  std::optional<std::string> fingerprint;

  /// path + "|" + sha256: within one manifest no two entries added by appendEntries share it.
  std::string mergeKey() const { return path + "|" + sha256; }

  bool operator==(const ManifestEntry&) const = default;
};

struct Manifest {
  static constexpr std::string_view fileName = "vessik-manifest.json";

  int version = 1;
  std::vector<ManifestEntry> entries;

  /// Version 1 with the given entries; with none it is the empty manifest every reader falls
  /// back to.
  static Manifest withEntries(std::vector<ManifestEntry> entries);

  /// The folder's manifest file.
  static std::filesystem::path fileURL(const std::filesystem::path& folder);

  /// The folder's manifest as stored. Never fails: a missing, unreadable or undecodable file gives
  /// the empty manifest.
  static Manifest load(const std::filesystem::path& folder);

  /// Under the folder's lock, in this process and every other (a flock on ".vessik-manifest.lock"
  /// beside the file, removed again as it is let go; waited for as long as its holder holds it,
  /// with a log line naming the holder's process and jobs): appends the entries whose merge key the
  /// file does not record yet (the first of a repeated key wins) and rewrites the file, even when
  /// nothing was added (creating folder and file when missing). The drive's file system is synced
  /// first, so that the files the entries name are there for sure before the manifest says so. A
  /// file this process read or wrote and that is unchanged since is not read again: its keys are
  /// known. A version 1 file in the writer's own layout is extended in place: the new entries and
  /// the writer's end written over its old end and synced, nothing written when nothing is new.
  /// One whose end an append cut short (a torn end: the writer's layout through whole entries,
  /// then bytes that end it no way and hold no entry's end) reads as the entries before it, and
  /// is cut there. Any other file is written whole beside and renamed over the old one. An
  /// existing file whose bytes do not decode, or that breaks off with an entry's end after the
  /// break, is first moved aside as "<name>.unreadable-<stamp>", never overwritten.
  /// Returns the number of entries the file now holds.
  /// Throws std::filesystem::filesystem_error when the manifest cannot be encoded (text that is not
  /// valid UTF-8), opened, read or written, or the drive, the file or the folder cannot be synced;
  /// the file on disk then reads as the one that was there before (an append in place puts its old
  /// end back), except after a failed sync of the folder once a new file was in place (which may
  /// then not survive a power cut).
  static std::size_t appendEntries(const std::vector<ManifestEntry>& entries,
                                   const std::filesystem::path& folder);
  /// The same under folder's locks, with the file read and written at reached: the folder as
  /// reached through a handle held on it (AnchoredFolder::through), whatever folder now leads to.
  /// The manifests this process knows stay known by folder: call it once folder was found to lead
  /// to reached still. added, when given, receives the entries the file did not hold yet, packed
  /// as a reader finds them and shared with what this process keeps of the file.
  static std::size_t appendEntries(const std::vector<ManifestEntry>& entries,
                                   const std::filesystem::path& folder,
                                   const std::filesystem::path& reached,
                                   std::shared_ptr<const PackedEntries>* added = nullptr);

  /// Rewrites the folder's manifest whole under the same locks as appendEntries (this process's and
  /// every other's, held from the read of the old file to the rename of the new one), read and
  /// written at reached (the folder as reached through a handle held on it). change gets the
  /// file's entries in order and edits them in place; it returns whether anything changed, and only
  /// then is the file written. Temporaries that dead writers left beside it are removed first. The
  /// drive's file system is synced first, as appendEntries does. Returns whether the file was
  /// written: false when it is missing (change is not called) or is not a manifest, or breaks off
  /// with an entry's end after the break (left exactly as it is, and logged); a torn end is not
  /// written back. Throws std::filesystem::filesystem_error when the folder cannot be opened
  /// or locked, the file cannot be read, encoded or written, or the drive or the folder cannot be
  /// synced; the file on disk is then the one that was there before.
  static bool rewriteEntries(const std::filesystem::path& folder,
                             const std::filesystem::path& reached,
                             const std::function<bool(std::vector<ManifestEntry>&)>& change);

  /// The entries, in order, whose file is still at root/path with the recorded size (a regular
  /// file: a link or folder there is not it). Contents are not read. A path that would leave root
  /// is left out (and logged). Never fails.
  static std::vector<ManifestEntry> entriesStillOnDisk(const std::filesystem::path& root,
                                                       const std::vector<ManifestEntry>& entries);
  /// The test entriesStillOnDisk makes of one entry: there, gone, or outside root.
  enum class OnDisk { there, gone, outside };
  static OnDisk stillOnDisk(const std::filesystem::path& root, std::string_view path,
                            std::int64_t size);
  /// The log line entriesStillOnDisk writes for the entries left out as outside root, if any.
  static void logOutside(const std::filesystem::path& root, int refused);

  /// Clears what a writer that died left in the folder (reached as in appendEntries): the manifest
  /// lock file, when nobody holds it (a live holder's stays), and a torn end of the manifest, cut
  /// under the writers' locks (logged). Never fails.
  static void clearDeadWriter(const std::filesystem::path& reached);

  /// The one lock that serialises this process's writers of the folder's manifest. A folder that
  /// exists has one lock however it is reached (its device and inode); one that does not yet is
  /// known by its standardized path ("." and ".." components and repeated separators removed).
  /// Locks live as long as the process.
  static std::mutex& folderLock(const std::filesystem::path& folder);

  bool operator==(const Manifest&) const = default;
};

/// Entry fields under their own names, in declaration order; "fingerprint" only when present.
json::Value toJson(const ManifestEntry& entry, json::DateStyle dates = json::DateStyle::iso8601);
/// Strict: every key but "fingerprint" required with its type. Throws json::DecodeError.
ManifestEntry manifestEntryFromJson(const json::Value& value, const json::Path& path = {},
                                    json::DateStyle dates = json::DateStyle::iso8601);

json::Value toJson(const Manifest& manifest);
/// Strict: "version" and "entries" required. Throws json::DecodeError.
Manifest manifestFromJson(const json::Value& value);

/// The file form: pretty, keys sorted, ISO 8601 dates. Throws json::JsonError for text that is
/// not valid UTF-8.
std::string encodeManifest(const Manifest& manifest);
/// Throws json::DecodeError when the text is not a manifest.
Manifest decodeManifest(std::string_view text);

}  // namespace vessik
