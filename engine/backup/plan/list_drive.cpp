/*
 * Has walkDrive fill both lists of one listing, files and skips, in a single walk.
 */
#include "engine/vessik_engine.hpp"
#include "engine/mirror/drive_walk.hpp"

namespace vessik {

VessikEngine::DriveListing VessikEngine::listDrive(const std::filesystem::path& root) {
  DriveListing listing;
  walkDrive(root, "", listing.skips, listing.files);
  return listing;
}

}  // namespace vessik
