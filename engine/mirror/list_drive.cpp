/*
 * Lists a drive's files and skips in one walk from its root.
 */
#include "engine/mirror/drive_walk.hpp"

namespace vessik {

DriveListing listDrive(const std::filesystem::path& root) {
  DriveListing listing;
  walkDrive(root, "", listing.skips, listing.files);
  return listing;
}

}  // namespace vessik
