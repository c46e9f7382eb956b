/*
 * Reads and replaces one file, remembering in unusable_ whether its old content must be moved
 * aside before the next write.
 */
#include "Vessik/foundation/store_file.hpp"

#include <stdexcept>
#include <system_error>

#include "engine/core/atomic_file.hpp"

namespace fs = std::filesystem;

namespace vessik::app {

StoreFile::StoreFile(fs::path path) : path_(std::move(path)) {}

std::optional<std::string> StoreFile::read() {
  std::error_code ec;
  // symlink_status does not follow links, so a link whose target is gone counts as existing.
  auto status = fs::symlink_status(path_, ec);
  if (ec || !fs::exists(status)) return std::nullopt;
  auto bytes = readWholeFile(path_);
  if (!bytes) unusable_ = true;
  return bytes;
}

void StoreFile::write(std::string_view bytes) {
  if (unusable_) {
    std::error_code ec;
    if (fs::exists(fs::symlink_status(path_, ec))) {
      // moveAsideUnreadable logs where the old file went, or why it could not move.
      if (!moveAsideUnreadable(path_))
        throw std::runtime_error("could not move the unreadable " + path_.filename().string() +
                                 " aside");
    }
    // Cleared only after the move succeeded; a failed move throws above, and the next write tries
    // again.
    unusable_ = false;
  }
  writeFileAtomically(path_, bytes);
}

}  // namespace vessik::app
