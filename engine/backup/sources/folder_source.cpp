#include "engine/backup/sources/folder_source.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <utility>

#include "engine/backup/sources/volume_inspector.hpp"
#include "engine/backup/store/card_snapshot.hpp"
#include "engine/backup/store/file_tools.hpp"
#include "engine/core/safe_path.hpp"
#include "engine/core/text.hpp"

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

SourceListing FolderSource::listFiles() const {
  std::vector<std::string> paths;
  collectRelativePaths(root_, "", paths);

  // Plain string order: NFC forms first, raw bytes breaking ties, each key made once.
  std::vector<std::pair<std::string, std::string>> keyed;
  keyed.reserve(paths.size());
  for (auto& rel : paths) keyed.emplace_back(nfc(rel), std::move(rel));
  std::sort(keyed.begin(), keyed.end());

  SourceListing listing;
  listing.files.reserve(keyed.size());
  for (auto& [key, rel] : keyed) {
    // The listing follows links, so size and date are read through them too: the copy reads the
    // file a link leads to, and its recorded size must be that file's.
    struct stat st {};
    std::int64_t size = 0;
    Date modified{0};
    if (::stat((root_ / rel).c_str(), &st) == 0) {
      size = static_cast<std::int64_t>(st.st_size);
      modified = Date{static_cast<double>(st.st_mtim.tv_sec) +
                      static_cast<double>(st.st_mtim.tv_nsec) / 1e9};
    }
    listing.files.emplace_back(std::move(rel), std::nullopt, size, std::nullopt, modified);
  }
  listing.total = countRegularFiles(root_);
  return listing;
}

CardSnapshot FolderSource::snapshot() const { return CardSnapshot::take(root_); }

std::optional<fs::path> FolderSource::localFile(const SourceFile& file) const {
  return joinInside(root_, file.rel);
}

fs::path FolderSource::fileURL(const SourceFile& file, const fs::path&) const {
  auto path = joinInside(root_, file.rel);
  if (!path) throw FileReadError(FileReadError::noSuchFile, "not inside the source: " + file.rel);
  return *path;
}

}  // namespace vessik
