/*
 * Holds the rules behind the Copies pane, from a picked place to the saved list and the text of
 * each row. A pick becomes a CopyTarget, then a SavedCopy, and is put into a new list; the input
 * lists are never changed. For display, inspectCopy asks the inspector once per copy, and the
 * detail line, the fullness and the same-drive warning work from the CopyPlace it returns without
 * touching the disk.
 */
#include "Vessik/settingswords/copies_lines.hpp"

#include <algorithm>

#include "Vessik/runwords/text_helpers.hpp"

namespace vessik::app::settings {

SavedCopy savedCopyFrom(const CopyTarget& target) {
  // A path relative to the volume survives a drive being mounted elsewhere, but it means something
  // only beside a UUID; without one the full path is kept.
  return SavedCopy{target.label, target.volumeUUID, target.volumeName,
                   target.volumeUUID ? target.relative : target.url.string()};
}

int copyRowCount(std::size_t savedCopies, bool wantsSecond) {
  return static_cast<int>(std::max<std::size_t>(savedCopies, wantsSecond ? 2 : 1));
}

std::vector<SavedCopy> copiesAfterCount(const std::vector<SavedCopy>& copies, int count) {
  if (count != 1 || copies.size() < 2) return copies;
  return {copies.front()};
}

std::vector<SavedCopy> copiesAfterPick(const std::vector<SavedCopy>& copies, std::size_t index,
                                       const SavedCopy& picked) {
  std::vector<SavedCopy> out = copies;
  // An index past the end appends without filling a gap: index 5 on a list of one gives two
  // copies.
  if (index < out.size())
    out[index] = picked;
  else
    out.push_back(picked);
  return out;
}

std::optional<std::int64_t> typicalCardBytes(const std::vector<RunRecord>& runs) {
  // Summed in 128 bits: a long history of large cards must not wrap.
  __int128 sum = 0;
  std::int64_t count = 0;
  for (const RunRecord& run : runs) {
    if (!run.bytesCopied || *run.bytesCopied <= 0) continue;
    sum += *run.bytesCopied;
    ++count;
  }
  if (count == 0) return std::nullopt;
  // The mean cannot exceed the largest value summed, so it fits back into 64 bits.
  return static_cast<std::int64_t>(sum / count);
}

CopyPlace inspectCopy(const SavedCopy& copy, const std::filesystem::path& target,
                      const VolumeInspector& inspector) {
  CopyPlace place;
  place.onDrive = copy.volumeUUID.has_value();
  const bool mounted = inspector.isMounted(target);
  // A copy without a UUID counts as plugged in even when the mount test fails, so its space is
  // still read, while its disk identity stays empty.
  place.pluggedIn = !place.onDrive || mounted;
  if (place.pluggedIn) {
    place.freeBytes = inspector.freeBytes(target);
    place.totalBytes = inspector.totalBytes(target);
  }
  if (mounted) place.diskID = inspector.deviceID(target);
  return place;
}

std::string copyDetailLine(const std::optional<SavedCopy>& copy, const CopyPlace& place) {
  if (!copy) return "Not set yet";
  const std::string kind = place.onDrive ? "Drive" : "This computer";
  if (!place.pluggedIn) return kind + " · not plugged in";
  if (!place.freeBytes) return kind;
  return kind + " · " + byteText(std::max<std::int64_t>(0, *place.freeBytes)) + " free";
}

std::optional<Fullness> fullness(const CopyPlace& place, std::optional<std::int64_t> typicalCard) {
  if (!place.pluggedIn || !place.freeBytes || !place.totalBytes || *place.totalBytes <= 0)
    return std::nullopt;
  const __int128 total = *place.totalBytes;
  const __int128 free = std::clamp<__int128>(*place.freeBytes, 0, total);
  const __int128 typical = typicalCard ? std::max<std::int64_t>(0, *typicalCard) : 0;
  // Filled is the used space plus one more typical card, so it can pass the total. With total 8,
  // free 3 and no typical card it is 5, and the percentage is (1000 + 8) / 16 = 63, rounded up
  // from 62.5.
  const __int128 filled = total - free + typical;
  // The percentage in whole numbers, halves away from zero, without the rounding of a double.
  const __int128 percent = (200 * filled + total) / (2 * total);
  Fullness f;
  f.fraction = static_cast<double>(filled) / static_cast<double>(total);
  // Compares the exact amounts, not the rounded percentage: 896 of 1000 reads "90% full" but does
  // not warn, as 8960 is below 9000.
  f.warn = 10 * filled >= 9 * total;
  f.text = std::to_string(static_cast<long long>(percent)) +
           (typicalCard ? "% full after a typical card" : "% full");
  return f;
}

std::string driveMenuTitle(const MountedVolume& drive) {
  if (!drive.freeBytes) return drive.name;
  return drive.name + " (" + byteText(*drive.freeBytes) + " free)";
}

std::string computerMenuTitle(const std::filesystem::path& folder,
                              const std::filesystem::path& home) {
  const std::filesystem::path relative = folder.lexically_relative(home);
  // The comparison is by path text alone. For home /home/a, /home/a/Videos/Vessik gives
  // "Videos/Vessik", while /mnt/x gives a path starting with ".." and is shown whole. The empty
  // test guards the dereference of begin().
  const bool below = !home.empty() && !relative.empty() && *relative.begin() != "..";
  return "This computer › " + (below ? relative.generic_string() : folder.generic_string());
}

CopyTarget driveTarget(const MountedVolume& drive) {
  return CopyTarget{drive.name, drive.url, drive.uuid, drive.name, ""};
}

std::optional<std::string> sameDriveWarning(const std::vector<CopyPlace>& places) {
  // The size test comes first because it makes the two indexed reads valid; an unknown identity on
  // either side means no warning.
  if (places.size() != 2 || !places[0].diskID || !places[1].diskID ||
      *places[0].diskID != *places[1].diskID)
    return std::nullopt;
  return "Both copies are on the same drive. One drive failure loses both.";
}

}  // namespace vessik::app::settings
