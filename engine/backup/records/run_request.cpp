/*
 * Settles what a run request leaves open: how many copies must verify, which source is read, which
 * profile covers a path and what name a place goes by. The lookups work on the fields as they
 * stand at the call and keep nothing between calls, so a field set after construction counts from
 * the next call on.
 */
#include "engine/backup/records/run_request.hpp"

#include "engine/backup/sources/folder_source.hpp"
#include "engine/backup/records/job_id.hpp"
#include "engine/core/text.hpp"

namespace vessik {

// The default count is taken from the member destinations, filled by then because it is declared
// before requiredCopies; the parameter has already been moved from. Three destinations and no
// count give 3, while a given count is kept unchecked.
RunRequest::RunRequest(std::filesystem::path source_, std::vector<Destination> destinations_,
                       std::optional<int> requiredCopies_, CameraProfile profile_,
                       std::string jobId_, int chunkSize_, std::string timeZone_,
                       std::optional<Date> fallbackDate_, std::optional<Date> clockDate_)
    : source(std::move(source_)),
      destinations(std::move(destinations_)),
      requiredCopies(requiredCopies_.value_or(static_cast<int>(destinations.size()))),
      profile(std::move(profile_)),
      jobId(std::move(jobId_)),
      chunkSize(chunkSize_),
      timeZone(std::move(timeZone_)),
      fallbackDate(fallbackDate_),
      clockDate(clockDate_) {}

std::shared_ptr<MediaSource> RunRequest::mediaSource() const {
  if (device) return device;
  return std::make_shared<FolderSource>(source);
}

// The result refers into this request, so it must not outlive the request or the map entry it came
// from.
const CameraProfile& RunRequest::profileForPath(std::string_view path) const {
  const CameraProfile* best = &profile;
  std::size_t bestLength = 0;
  for (const auto& [key, folderProfile] : folderProfiles) {
    // Whole folders only: the key for 100 must not match a file in 1000.
    if (path.size() > key.size() && path[key.size()] == '/' && startsWith(path, key)) {
      // Matching keys are all prefixes of one path, so the longest in bytes is the longest in
      // characters too.
      if (best == &profile || key.size() > bestLength) {
        // With keys DCIM and DCIM/100, the path DCIM/100/a.mov ends with the second, 8 bytes
        // against 4.
        best = &folderProfile;
        bestLength = key.size();
      }
    }
  }
  return *best;
}

std::optional<std::string> RunRequest::placeName(const std::optional<std::string>& place) const {
  if (!place) return std::nullopt;
  auto it = placeNames.find(*place);
  // Only a view is trimmed, so the stored name keeps its blanks.
  std::string_view name =
      it == placeNames.end() ? std::string_view{} : std::string_view(it->second);
  const auto isSpaceOrTab = [](char c) { return c == ' ' || c == '\t'; };
  while (!name.empty() && isSpaceOrTab(name.front())) name.remove_prefix(1);
  while (!name.empty() && isSpaceOrTab(name.back())) name.remove_suffix(1);
  if (!name.empty()) return std::string(name);
  return place;
}

std::string RunRequest::newJobId() { return makeJobId(); }

}  // namespace vessik
