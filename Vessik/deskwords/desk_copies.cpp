/*
 * Turns the saved copy targets and the drives now listed into what the desk shows and where a run
 * copies to: rows, spare drives, destinations, and the wording for two copies that have drifted
 * apart. The functions work from their arguments and keep no state between calls. A drive is
 * recognised by its UUID; a copy saved without one is taken as present, and spareDrives matches it
 * by folder instead.
 */
#include "Vessik/deskwords/desk_copies.hpp"

#include <set>

#include "Vessik/runwords/text_helpers.hpp"
#include "Vessik/runwords/trouble_words.hpp"

namespace vessik::app {

namespace {

// A volume without a UUID can't match: an empty optional equals no string.
std::optional<MountedVolume> mountedWith(const std::string& uuid,
                                         const std::vector<MountedVolume>& volumes) {
  for (const MountedVolume& volume : volumes)
    if (volume.uuid == uuid) return volume;
  return std::nullopt;
}

/// A path without "." and ".." and without a trailing "/": equal for the same folder.
std::string placeOf(const std::filesystem::path& path) {
  // "/media/x/../card/" becomes "/media/card". The length check keeps the root "/" from being
  // trimmed to nothing.
  std::string text = path.lexically_normal().string();
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  return text;
}

std::optional<std::string> freeText(const MountedVolume& volume) {
  if (!volume.freeBytes) return std::nullopt;
  return byteText(*volume.freeBytes);
}

std::string files(int count) { return count == 1 ? "1 file" : std::to_string(count) + " files"; }

}  // namespace

std::vector<CopyRow> copyRows(const std::vector<CopyTarget>& saved,
                              const std::vector<MountedVolume>& volumes,
                              const std::vector<MountedVolume>& drives) {
  std::vector<CopyRow> rows;
  // With nothing saved yet, the listed drives stand in as rows, each under its own name.
  if (saved.empty()) {
    for (const MountedVolume& drive : drives)
      rows.push_back({drive.name, drive.name, freeText(drive), true});
    return rows;
  }
  for (std::size_t i = 0; i < saved.size(); ++i) {
    const CopyTarget& target = saved[i];
    // Starts as plugged in, and a copy without a UUID stays so, since there is nothing to look up.
    // One whose volume is not mounted gets false and no free space.
    CopyRow row{"Copy " + std::to_string(i + 1), target.label, std::nullopt, true};
    if (target.volumeUUID) {
      const std::optional<MountedVolume> volume = mountedWith(*target.volumeUUID, volumes);
      row.pluggedIn = volume.has_value();
      if (volume) row.free = freeText(*volume);
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

// With copies A (mounted) and B (unplugged) saved and drives A and C listed, the result is C
// alone, offering to replace B at index 1. Its flag for fewer than two saved copies is then false.
std::vector<SpareDrive> spareDrives(const std::vector<CopyTarget>& saved,
                                    const std::vector<MountedVolume>& volumes,
                                    const std::vector<MountedVolume>& drives) {
  std::vector<SpareDrive> spares;
  if (saved.empty()) return spares;
  std::set<std::string> savedUUIDs;
  // A copy saved without an identity (its drive had none that could be read) is the drive at its
  // folder.
  std::set<std::string> savedPlaces;
  std::vector<SpareDrive::Replace> replaces;
  for (std::size_t i = 0; i < saved.size(); ++i) {
    if (!saved[i].volumeUUID) {
      // Such a copy is not offered for replacement, as there is no UUID to tell whether its drive
      // is away.
      savedPlaces.insert(placeOf(saved[i].url));
      continue;
    }
    savedUUIDs.insert(*saved[i].volumeUUID);
    if (!mountedWith(*saved[i].volumeUUID, volumes))
      replaces.push_back({static_cast<int>(i), saved[i].label});
  }
  for (const MountedVolume& drive : drives) {
    if (drive.uuid && savedUUIDs.count(*drive.uuid)) continue;
    if (savedPlaces.count(placeOf(drive.url))) continue;
    spares.push_back({drive, freeText(drive), saved.size() < 2, replaces});
  }
  return spares;
}

std::optional<std::pair<Destination, Destination>> savedDestinations(
    const std::vector<CopyTarget>& saved, const std::vector<MountedVolume>& volumes) {
  // Exactly two are needed. A target with a UUID must be mounted; one without passes unchecked.
  if (saved.size() != 2) return std::nullopt;
  for (const CopyTarget& target : saved)
    if (target.volumeUUID && !mountedWith(*target.volumeUUID, volumes)) return std::nullopt;
  return std::pair{Destination{1, saved[0].label, saved[0].url, saved[0].volumeUUID},
                   Destination{2, saved[1].label, saved[1].url, saved[1].volumeUUID}};
}

std::vector<Destination> defaultDestinations(const std::vector<CopyTarget>& saved,
                                             const std::vector<MountedVolume>& drives,
                                             const CopyTarget& here) {
  std::vector<Destination> destinations;
  // Unlike savedDestinations, this doesn't ask whether the drives are mounted, and it settles for
  // one copy. The result is never empty: without saved copies it is the first drive, and without
  // drives it is here.
  for (std::size_t i = 0; i < saved.size() && i < 2; ++i)
    destinations.push_back(
        {static_cast<int>(i + 1), saved[i].label, saved[i].url, saved[i].volumeUUID});
  if (!destinations.empty()) return destinations;
  if (!drives.empty()) return {{1, drives.front().name, drives.front().url}};
  return {{1, here.label, here.url}};
}

SavedCopy savedCopyOf(const MountedVolume& drive) {
  // The path is kept only when there is no UUID, leaving the folder to identify the copy by.
  return SavedCopy{drive.name, drive.uuid, drive.name, drive.uuid ? "" : drive.url.string()};
}

std::optional<OutOfStep> outOfStepOf(const std::optional<ParityReport>& report,
                                     const Destination& a, const Destination& b) {
  if (!report) return std::nullopt;
  // One direction at a time: if B lacks 3 files and A lacks 2, the gap is 3 from A to B; the other
  // way shows once a report has B complete.
  if (report->missingOnB > 0) return OutOfStep{a, b, report->missingOnB, report->bytesMissingOnB};
  if (report->missingOnA > 0) return OutOfStep{b, a, report->missingOnA, report->bytesMissingOnA};
  return std::nullopt;
}

std::optional<std::string> outOfStepTitle(const std::optional<OutOfStep>& gap) {
  if (!gap) return std::nullopt;
  return "Copy " + std::to_string(gap->missing) + " missing " +
         (gap->missing == 1 ? "file" : "files") + " to " + gap->to.label + " from " +
         gap->from.label;
}

std::optional<std::string> outOfStepSentence(const std::optional<OutOfStep>& gap, bool filling) {
  // outOfStepTitle has no such check, so during a fill the title remains and only this explanation
  // goes.
  if (!gap || filling) return std::nullopt;
  return gap->from.label + " has " + files(gap->missing) + " (" + byteText(gap->bytes) + ") that " +
         gap->to.label +
         " doesn't, from earlier runs. Copying them adds only what's missing, each checked "
         "against its card's fingerprint. Nothing is deleted.";
}

std::string fillResultText(const std::string& to, int copied, int failed, FillEnding ending,
                           const FillReason& reason) {
  // The engine's words for a drive that went: what went, that nothing was lost, what to do.
  const auto went = [](const std::string& drive) {
    return drive + " went missing mid-copy. Plug it back in and copy again; nothing was lost.";
  };
  if (ending == FillEnding::copyWent) return went(to);
  // A source without a name can't be put in the sentence, so that case falls through to the
  // general wording.
  if (ending == FillEnding::sourceWent && !reason.from.empty()) return went(reason.from);
  if (ending != FillEnding::whole) {
    const std::string unfinished = "I couldn't finish copying the missing files to " + to + ". ";
    if (!reason.refusal) return unfinished + "Nothing was lost.";
    const CopyRefusal& refusal = *reason.refusal;
    std::string advice;
    if (refusal.cause == "full")
      advice = "Free up space on it, then copy again.";
    else if (refusal.cause == "notWritable")
      advice = "Check it isn't locked or read-only, then copy again.";
    else
      advice = "It said \u201c" + refusal.error + "\u201d. Check the drive, then copy again.";
    return unfinished + refusalTitle(to, refusal) + " " + advice + " Nothing was lost.";
  }
  // One failure outweighs the successes: 5 copied and 1 failed reads "1 file didn't check out",
  // without mention of the 5.
  if (failed > 0)
    return files(failed) + " didn't check out on " + to + ". Nothing was lost; try again later.";
  return to + " is caught up: " + files(copied) + " copied and checked.";
}

}  // namespace vessik::app
