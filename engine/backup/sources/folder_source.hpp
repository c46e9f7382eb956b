#pragma once
// A plain folder (a mounted card, any folder) read as a source. Immutable; safe from any thread.

#include <filesystem>

#include "engine/backup/sources/media_source.hpp"

namespace vessik {

class FolderSource : public MediaSource {
 public:
  /// Stores the root; nothing is read until asked.
  explicit FolderSource(std::filesystem::path root);

  const std::filesystem::path& root() const { return root_; }

  /// The root's path.
  std::string name() const override;
  /// True when a folder (or a link to one) is at the root; a file there does not count.
  bool isAvailable() const override;
  /// The inspector's deviceID of the root.
  std::optional<std::string> volumeKey(const VolumeInspector& volumes) const override;
  /// Every visible file below the root (names beginning with "." are left out at every level, with
  /// everything in them), in plain string order, with size and modification date read through
  /// links (0 and 1970 when they cannot be read); the total counts every non-folder entry, hidden
  /// ones included. A link that leads outside the root is listed by its own name, leadsOutside.
  /// Never fails: unreadable folders yield fewer files.
  SourceListing listFiles() const override;
  /// CardSnapshot::take of the root.
  CardSnapshot snapshot() const override;
  /// Both from one walk of the root: each file is looked at once (a link twice, its own and
  /// through it) for the snapshot, the listing and its total.
  int snapshotThenEach(const std::function<void(CardSnapshot)>& taken,
                       const std::function<void(SourceFile&&)>& each) const override;
  /// root / rel. Throws FileReadError(noSuchFile) for a rel that would leave the root.
  std::optional<std::filesystem::path> localFile(const SourceFile& file) const override;
  std::optional<std::string> localFileText(const SourceFile& file) const override;
  std::filesystem::path fileURL(const SourceFile& file,
                                const std::filesystem::path& stagingFolder) const override;
  bool isPhone() const override { return false; }
  /// The root as the system resolves it; empty when it cannot be opened.
  std::string resolvedRoot() const override;

 private:
  std::filesystem::path root_;
};

}  // namespace vessik
