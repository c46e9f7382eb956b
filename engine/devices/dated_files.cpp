/*
 * Picks the files of a request's folder source whose capture date must come from their own
 * metadata, passing over empty files, those already dated and those their profile does not keep as
 * media.
 */
#include "engine/devices/dated_files.hpp"

#include "engine/backup/sources/folder_source.hpp"
#include "engine/core/safe_path.hpp"

namespace vessik {

std::vector<std::filesystem::path> filesDatedBy(const RunRequest& request) {
  std::vector<std::filesystem::path> files;
  const std::shared_ptr<MediaSource> source = request.mediaSource();
  const auto* folder = dynamic_cast<const FolderSource*>(source.get());
  if (!folder) return files;
  for (const SourceFile& file : folder->listFiles().files) {
    if (file.size <= 0 || file.captureDate) continue;
    if (request.profileForPath(file.rel).preset.kindOfPath(file.rel) != CameraPreset::Kind::media)
      continue;
    // A file for which joinInside() gives no path is left out.
    if (auto path = joinInside(folder->root(), file.rel)) files.push_back(std::move(*path));
  }
  return files;
}

}  // namespace vessik
