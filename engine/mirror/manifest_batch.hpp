#pragma once
// The manifest of a drive receiving carried files, as a job holds it: the entries read when the
// job began plus those of the files it placed since, written back in batches rather than after
// every file (a manifest is rewritten whole, so a write per file grows with the square of the
// files). Between writes the job's journal keeps the placed files' records for a replay.

#include <chrono>
#include <filesystem>
#include <limits>

#include "engine/backup/store/manifest.hpp"

namespace vessik {

class ManifestBatch {
 public:
  /// When the entries added since the last write are due: at this many files, or once this many
  /// seconds have passed since the last write (looked at as each entry is added). Sizes play no
  /// part: every file is synced and verified before it is placed, so a batch holds no unproven
  /// data, and the journal holds its records until they are written.
  struct Limits {
    int files = 64;
    double seconds = 30;
  };
  /// The fill's batches.
  static constexpr Limits fillLimits{64, 30};
  /// The mirror's: every 300 placed files of a side.
  static constexpr Limits mirrorLimits{300, std::numeric_limits<double>::infinity()};

  /// root: the receiving drive's root; manifest: its manifest as loaded there.
  ManifestBatch(std::filesystem::path root, Manifest manifest, Limits limits);

  const std::filesystem::path& root() const { return root_; }
  const Manifest& manifest() const { return manifest_; }

  /// Appends a placed file's entry; true when the batch is now due.
  bool add(ManifestEntry entry);
  /// Entries were added since the last write.
  bool pending() const { return files_ > 0; }

  /// Writes every entry held (Manifest::appendEntries: entries already there are not added again)
  /// and starts a new batch. Throws what appendEntries throws; the batch then stays pending.
  void write();

 private:
  std::filesystem::path root_;
  Manifest manifest_;
  Limits limits_;
  int files_ = 0;
  std::chrono::steady_clock::time_point lastWrite_;
};

}  // namespace vessik
