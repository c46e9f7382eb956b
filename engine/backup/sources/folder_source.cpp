#include "engine/backup/sources/folder_source.hpp"

#include <fcntl.h>

#include <utility>

#include "engine/backup/sources/volume_inspector.hpp"
#include "engine/backup/store/card_snapshot.hpp"
#include "engine/backup/store/card_walk.hpp"
#include "engine/backup/store/file_hashing.hpp"
#include "engine/core/resolved_path.hpp"
#include "engine/core/safe_path.hpp"
#include "engine/core/unique_fd.hpp"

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

// A walked file as listed; the listing follows links, so size and date are read through them:
// the copy reads the file a link leads to, and its recorded size must be that file's.
SourceFile listedFile(WalkedFile&& file) {
  const Date modified{static_cast<double>(file.target.modified.tv_sec) +
                      static_cast<double>(file.target.modified.tv_nsec) / 1e9};
  SourceFile listed(std::move(file.rel), std::nullopt, file.target.size, std::nullopt, modified);
  listed.leadsOutside = file.outside;
  return listed;
}

// The listing of a walk's files, in its order.
SourceListing listingOf(CardWalk walk) {
  SourceListing listing;
  listing.files.reserve(walk.files.size());
  for (WalkedFile& file : walk.files) listing.files.push_back(listedFile(std::move(file)));
  listing.total = walk.total;
  return listing;
}

}  // namespace

SourceListing FolderSource::listFiles() const { return listingOf(walkCard(root_, true)); }

CardSnapshot FolderSource::snapshot() const { return CardSnapshot::take(root_); }

int FolderSource::snapshotThenEach(const std::function<void(CardSnapshot)>& taken,
                                   const std::function<void(SourceFile&&)>& each) const {
  CardWalk walk = walkCard(root_, true);
  taken(CardSnapshot::of(walk.files));
  // Each walked file goes as it is handed on: the walk and what is made of it are never both
  // held whole.
  while (!walk.files.empty()) {
    each(listedFile(std::move(walk.files.front())));
    walk.files.pop_front();
  }
  return walk.total;
}

std::string FolderSource::resolvedRoot() const {
  const UniqueFd root(::open(root_.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  return root.get() < 0 ? std::string() : resolvedPathOf(root.get());
}

std::optional<fs::path> FolderSource::localFile(const SourceFile& file) const {
  return joinInside(root_, file.rel);
}

std::optional<std::string> FolderSource::localFileText(const SourceFile& file) const {
  return joinInsideText(root_.native(), file.rel);
}

fs::path FolderSource::fileURL(const SourceFile& file, const fs::path&) const {
  auto path = joinInside(root_, file.rel);
  if (!path) throw FileReadError(FileReadError::noSuchFile, "not inside the source: " + file.rel);
  return std::move(*path);
}

}  // namespace vessik
