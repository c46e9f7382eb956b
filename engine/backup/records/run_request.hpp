#pragma once
// Everything one run or one plan needs. The application builds it; the engine never changes it.

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/backup/records/camera_profile.hpp"
#include "engine/backup/records/destination.hpp"
#include "engine/backup/sources/media_source.hpp"
#include "engine/core/dates.hpp"

namespace vessik {

struct RunRequest {
  std::filesystem::path source;             // the card's mount point or the folder to back up
  std::shared_ptr<MediaSource> device;      // a source that is not a plain folder (a phone)
  std::vector<Destination> destinations;    // the copies, in the order the user gave them
  int requiredCopies = 0;                   // copies on distinct disks that must verify
  CameraProfile profile;                    // for every file not covered by folderProfiles
  std::string jobId;                        // names the journal and staging folder
  int chunkSize = 8 * 1024 * 1024;          // bytes per read while copying and hashing
  std::string timeZone;                     // Olson id for folder dates; empty: the local zone
  std::optional<Date> fallbackDate;         // for files without a capture date of their own
  std::optional<Date> clockDate;            // for files whose date looks like an unset clock
  bool allowLowSpaceOnThisMac = false;      // an internal-disk copy may go below the floor
  std::string monthLocale = "en_US_POSIX";  // language of {monthLocal}
  std::map<std::string, CameraProfile> folderProfiles;  // by folder path, no trailing "/"
  std::map<std::string, std::string> placeNames;        // user's names by detected place

  RunRequest() = default;
  /// requiredCopies absent means every destination must verify; device absent, low space not
  /// allowed, month locale en_US_POSIX and both maps empty.
  RunRequest(std::filesystem::path source, std::vector<Destination> destinations,
             std::optional<int> requiredCopies, CameraProfile profile, std::string jobId,
             int chunkSize, std::string timeZone, std::optional<Date> fallbackDate = {},
             std::optional<Date> clockDate = {});

  /// The source to read: device when set, else a new FolderSource over source.
  std::shared_ptr<MediaSource> mediaSource() const;

  /// The profile of the longest folderProfiles key K such that path begins with K + "/";
  /// the request's own profile when no key matches.
  const CameraProfile& profileForPath(std::string_view path) const;

  /// The user's name for a detected place (trimmed of spaces and tabs) when there is a non-blank
  /// one, else the place unchanged; nullopt without a place.
  std::optional<std::string> placeName(const std::optional<std::string>& place) const;

  /// A fresh job id (makeJobId).
  static std::string newJobId();
};

}  // namespace vessik
