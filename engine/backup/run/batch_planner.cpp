// Planning the run's batches on the run's thread: folders, suffixes, final names and partial paths.

#include "engine/backup/run/batch_planner.hpp"

#include <algorithm>
#include <atomic>
#include <span>

#include "engine/backup/camera/file_names.hpp"
#include "engine/backup/camera/folder_pattern.hpp"
#include "engine/backup/run/run.hpp"
#include "engine/backup/store/job_journal.hpp"
#include "engine/core/file_ops.hpp"
#include "engine/core/safe_path.hpp"

namespace fs = std::filesystem;

namespace vessik {

BatchPlanner::BatchPlanner(const RunRequest& request, PreparedRun& prepared,
                           const std::vector<Destination>& copies, const CopyAnchors& anchors,
                           const CopyChecks& checks, std::size_t batchWrites)
    : request_(request),
      prepared_(prepared),
      copies_(copies),
      anchors_(anchors),
      checks_(checks),
      batchWrites_(batchWrites),
      groups_(groupOrderOf(prepared.items)) {}

void BatchPlanner::release() {
  groups_ = {};
  listed_ = {};
  madeItems_ = {};
}

void BatchPlanner::noteName(NameSet& names, std::string_view name) {
  names.insert(name);
  if (name.ends_with(JobJournal::partialSuffix)) anyPartialName_ = true;
}

NameSet& BatchPlanner::namesOn(int copy, const fs::path& folder) {
  auto [names, added] = listed_.try_emplace(std::to_string(copy) + ":" + folder.string());
  if (added) {
    for (const std::string& name : fileOps().namesIn(anchors_.through(copy, folder))) {
      noteName(names->second, name);
    }
  }
  return names->second;
}

bool BatchPlanner::takenIn(const NameSet* names, const std::string& name) {
  // A name that is not one safe component is never taken: no file is made under it.
  if (!names || name.find('/') != std::string::npos || !isContainedRelativePath(name)) {
    return false;
  }
  if (names->contains(name)) return true;
  if (!anyPartialName_) return false;
  partialName_.clear();
  appendPartialName(partialName_, name);
  return names->contains(partialName_);
}

std::shared_ptr<const BackupItem> BatchPlanner::makeItem(std::size_t i) {
  std::shared_ptr<BackupItem> item;
  if (!madeItems_.empty() && madeItems_.front().use_count() == 1) {
    item = std::move(madeItems_.front());
    madeItems_.pop_front();
    // Its last other holder may have let go on another thread (a checker, the placing
    // thread): what that one read of it comes before it is written over here.
    std::atomic_thread_fence(std::memory_order_acquire);
    prepared_.items.assign(i, *item);
  } else {
    item = std::make_shared<BackupItem>(prepared_.items[i]);
    if (madeItems_.size() == keptItems) madeItems_.pop_front();
  }
  madeItems_.push_back(item);
  return std::shared_ptr<const BackupItem>(std::move(item));
}

void BatchPlanner::startGroup(const BackupItem& lead, std::span<const std::uint32_t> group) {
  const CameraProfile& leadProfile = request_.profileForPath(lead.rel);
  const std::string leadFolder = renderFolderPattern(
      leadProfile.folderPattern, lead.date, leadProfile, request_.timeZone, cardFolderOf(lead.rel),
      request_.monthLocale, request_.placeName(lead.place));
  // Most groups go into the folder of the group before: its names are found by its text.
  if (groupNames_.empty() || leadFolder != folder_) {
    groupNames_.clear();
    for (const Destination& destination : copies_) {
      const std::optional<fs::path> inFolder = finalTargetPath(destination.url, leadFolder, "_");
      groupNames_[destination.copy] =
          inFolder ? &namesOn(destination.copy, inFolder->parent_path()) : nullptr;
    }
  }
  folder_ = leadFolder;
  // One suffix per copy for the whole group, so that files belonging together keep
  // matching names: the first at which no member's name is claimed, taken or held by a
  // partial file. Each copy's is set anew.
  for (const Destination& destination : copies_) {
    NameSet* names = groupNames_[destination.copy];
    const auto taken = [&](const std::string& name) { return takenIn(names, name); };
    suffixes_[destination.copy] = suffixFor(
        suffixSearches_[names].firstFree(leadProfile.prefix, prepared_.items, group, taken));
  }
}

std::vector<PlannedItem> BatchPlanner::next() {
  std::vector<PlannedItem> planned = std::move(spent_);
  std::size_t count = 0;
  std::size_t plannedWrites = 0;
  std::int64_t plannedBytes = 0;
  while (groupIndex_ < groups_.size() && plannedWrites < batchWrites_ &&
         plannedBytes < batchByteLimit) {
    const std::span<const std::uint32_t> group = groups_[groupIndex_];
    std::shared_ptr<const BackupItem> member = makeItem(group[memberIndex_]);
    if (memberIndex_ == 0) startGroup(*member, group);

    const std::string& prefix = request_.profileForPath(member->rel).prefix;
    PlannedItem& next = count < planned.size() ? planned[count] : planned.emplace_back();
    ++count;
    next.places.clear();
    next.places.reserve(copies_.size());
    for (const Destination& destination : copies_) {
      NameSet* names = groupNames_[destination.copy];
      std::string name =
          finalFileName(prefix, member->stem, suffixes_[destination.copy], member->ext);
      if (names && name.find('/') == std::string::npos && isContainedRelativePath(name)) {
        noteName(*names, name);
      }
      if (std::optional<std::string> target =
              finalTargetText(destination.url.native(), folder_, name)) {
        std::string partial = partialPathText(*target);
        next.places.push_back(
            PlannedPlace{destination.copy, std::move(*target), std::move(partial)});
      }
    }
    const int writes = checks_.writesNeeded();
    plannedWrites += static_cast<std::size_t>(writes);
    if (writes > 0) plannedBytes += member->size;
    next.item = std::move(member);
    ++nextIndex_;
    if (++memberIndex_ == group.size()) {
      ++groupIndex_;
      memberIndex_ = 0;
    }
  }
  planned.erase(planned.begin() + static_cast<std::ptrdiff_t>(count), planned.end());
  return planned;
}

}  // namespace vessik
