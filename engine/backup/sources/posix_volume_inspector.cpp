/*
 * Answers each question about a folder's drive by asking the file system at the time of the call;
 * the mount roots are the only state kept. Presence, identity and the internal test work on the
 * link-resolved path, while the two size queries hand the path to statvfs as given. A failed
 * lookup becomes nullopt or false, except in isInternal, which falls back to the path as written.
 */
#include "engine/backup/sources/posix_volume_inspector.hpp"

#include <sys/stat.h>
#include <sys/statvfs.h>

#include <system_error>

namespace fs = std::filesystem;

namespace vessik {

namespace {

// canonical needs every component to exist, so a missing path ends here as nullopt.
std::optional<fs::path> resolved(const fs::path& path) {
  std::error_code error;
  fs::path real = fs::canonical(path, error);
  if (error) return std::nullopt;
  return real;
}

std::optional<struct statvfs> volumeStats(const fs::path& path) {
  struct statvfs stats {};
  if (::statvfs(path.c_str(), &stats) != 0) return std::nullopt;
  return stats;
}

}  // namespace

POSIXVolumeInspector::POSIXVolumeInspector() : roots_(MountRoots::system()) {}

POSIXVolumeInspector::POSIXVolumeInspector(MountRoots roots) : roots_(std::move(roots)) {}

bool POSIXVolumeInspector::isMounted(const fs::path& folder) const {
  auto real = resolved(folder);
  if (!real) return false;
  std::error_code error;
  if (!fs::is_directory(*real, error)) return false;
  // Outside the removable roots, existing is enough. Below one, a mount point folder can outlast
  // its drive, so a mounted drive must hold the path too.
  if (!roots_.rootHolding(*real)) return true;
  return roots_.isOnMountedDrive(*real);
}

std::optional<std::string> POSIXVolumeInspector::deviceID(const fs::path& path) const {
  auto real = resolved(path);
  if (!real) return std::nullopt;
  struct stat st {};
  if (::stat(real->c_str(), &st) != 0) return std::nullopt;
  return "dev:" + std::to_string(static_cast<unsigned long long>(st.st_dev));
}

std::optional<std::int64_t> POSIXVolumeInspector::freeBytes(const fs::path& path) const {
  auto stats = volumeStats(path);
  if (!stats) return std::nullopt;
  return static_cast<std::int64_t>(stats->f_frsize) * static_cast<std::int64_t>(stats->f_bavail);
}

bool POSIXVolumeInspector::isInternal(const fs::path& path) const {
  // An unresolvable path is judged as written: a drive that is gone is still not internal.
  auto real = resolved(path);
  return !roots_.rootHolding(real ? *real : path.lexically_normal());
}

std::optional<std::int64_t> POSIXVolumeInspector::totalBytes(const fs::path& path) const {
  auto stats = volumeStats(path);
  if (!stats) return std::nullopt;
  return static_cast<std::int64_t>(stats->f_frsize) * static_cast<std::int64_t>(stats->f_blocks);
}

}  // namespace vessik
