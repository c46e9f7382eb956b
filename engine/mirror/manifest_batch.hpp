#pragma once
// The manifest of a drive receiving carried files, as a job extends it: the entries of the files
// it placed since the last write, written in batches rather than after every file. Between writes
// the job's journal keeps the placed files' records for a replay.

#include <chrono>
#include <filesystem>
#include <limits>
#include <vector>

#include "engine/backup/store/manifest.hpp"

namespace vessik {

class ManifestBatch {
 public:
  /// When the entries added since the last write are due: at this many files, or a 32nd of the
  /// entries the manifest held at its last write when that is more (a drive whose manifest is
  /// large is not rewritten for every few files: the writes cost a constant per file) but never
  /// more than journalRecords (the job's journal, rewritten a few times a batch, holds their
  /// records meanwhile: its saves must not grow with the drive), or once this many seconds have
  /// passed since the last write (looked at as each entry is added). Sizes play no part: every
  /// file is synced and verified before it is placed, so a batch holds no unproven data, and the
  /// journal holds its records until they are written.
  struct Limits {
    int files = 64;
    double seconds = 30;
  };
  /// The most placed files whose records wait in the journal for a manifest write.
  static constexpr std::size_t journalRecords = 1024;
  /// The fill's batches.
  static constexpr Limits fillLimits{64, 30};
  /// The mirror's: every 300 placed files of a side.
  static constexpr Limits mirrorLimits{300, std::numeric_limits<double>::infinity()};

  /// root: the receiving drive's root.
  ManifestBatch(std::filesystem::path root, Limits limits);
  /// The same written through reached (the root as the job holds it), named by the user's path
  /// named in the manifest's errors and in whatever waits for its lock say.
  ManifestBatch(std::filesystem::path named, std::filesystem::path reached, Limits limits);

  const std::filesystem::path& root() const { return root_; }

  /// Appends a placed file's entry; true when the batch is now due.
  bool add(ManifestEntry entry);
  /// Entries were added since the last write.
  bool pending() const { return !pending_.empty(); }

  /// Appends the entries held to the manifest (Manifest::appendEntries: entries already there are
  /// not added again) and starts a new batch. Throws what appendEntries throws; the batch then
  /// stays pending.
  void write();

 private:
  std::filesystem::path root_;
  std::filesystem::path named_;
  std::vector<ManifestEntry> pending_;
  Limits limits_;
  std::size_t recorded_ = 0;  // entries the manifest held at the last write
  std::chrono::steady_clock::time_point lastWrite_;
};

}  // namespace vessik
