#include "engine/backup/sources/folder_source.hpp"

#include <utility>

#include "engine/backup/sources/volume_inspector.hpp"
#include "engine/backup/store/card_snapshot.hpp"
#include "engine/backup/store/card_walk.hpp"
#include "engine/backup/store/file_tools.hpp"
#include "engine/core/safe_path.hpp"

namespace fs = std::filesystem;

namespace vessik {

FolderSource::FolderSource(fs::path root) : root_(std::move(root)) {}

std::string FolderSource::name() const { return root_.string(); }

bool FolderSource::isAvailable() const {
  std::error_code error;
  return fs::is_directory(root_, error);
}

std::optional<std::string> FolderSource::volumeKey(const VolumeInspector& volumes) const {
  return volumes.deviceID(root_);
}

namespace {

// The listing of a walk's files, in its order; the listing follows links, so size and date are
// read through them: the copy reads the file a link leads to, and its recorded size must be that
// file's.
SourceListing listingOf(CardWalk walk) {
  SourceListing listing;
  listing.files.reserve(walk.files.size());
  for (WalkedFile& file : walk.files) {
    const Date modified{static_cast<double>(file.target.modified.tv_sec) +
                        static_cast<double>(file.target.modified.tv_nsec) / 1e9};
    listing.files.emplace_back(std::move(file.rel), std::nullopt, file.target.size, std::nullopt,
                               modified);
  }
  listing.total = walk.total;
  return listing;
}

}  // namespace

SourceListing FolderSource::listFiles() const { return listingOf(walkCard(root_, true)); }

CardSnapshot FolderSource::snapshot() const { return CardSnapshot::take(root_); }

SourceListing FolderSource::snapshotThenList(const std::function<void(CardSnapshot)>& taken) const {
  CardWalk walk = walkCard(root_, true);
  taken(CardSnapshot::of(walk.files));
  return listingOf(std::move(walk));
}

std::optional<fs::path> FolderSource::localFile(const SourceFile& file) const {
  return joinInside(root_, file.rel);
}

fs::path FolderSource::fileURL(const SourceFile& file, const fs::path&) const {
  auto path = joinInside(root_, file.rel);
  if (!path) throw FileReadError(FileReadError::noSuchFile, "not inside the source: " + file.rel);
  return std::move(*path);
}

}  // namespace vessik
