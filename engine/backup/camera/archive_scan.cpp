/*
 * Tells how many media files a backup destination holds and whether its folders are arranged by
 * month, day or camera. scanArchive checks the mount, counts, and looks at the layout only when
 * something was counted. Both steps list folders through forEachEntry, pass over hidden names and
 * turn an exception into a plain fallback value. The result is written to JSON and read back
 * through one table of layout names.
 */
#include "engine/backup/camera/archive_scan.hpp"

#include <array>

#include "engine/backup/camera/camera_preset.hpp"
#include "engine/backup/camera/file_names.hpp"
#include "engine/backup/records/destination.hpp"
#include "engine/backup/store/folder_entries.hpp"
#include "engine/backup/store/job_journal.hpp"
#include "engine/core/owned_threads.hpp"
#include "engine/core/regex.hpp"
#include "engine/core/text.hpp"

namespace vessik {

namespace fs = std::filesystem;

namespace {

// Indexed by the numeric value of Layout when writing and when reading, so the order must match
// the enumerators. Renaming an entry makes JSON saved under the old name fail to load.
constexpr std::array<const char*, 4> layoutNames = {"byMonth", "byDay", "byCamera", "other"};

bool isHidden(std::string_view name) { return startsWith(name, "."); }

// No package flag on this platform: a folder with a library or bundle extension is one.
bool isPackage(std::string_view name) {
  return packageExtensions().count(lowercased(fileExtension(name))) > 0;
}

// Checks shape only: 2024 is a year, 2024-05-May a month, 2024-05-14 a day and 2024-05 a year with
// month. A name such as 2024-99-99 still passes as a day.
struct ArchivePatterns {
  std::optional<Regex> year = Regex::make(R"(^\d{4}$)");
  std::optional<Regex> month = Regex::make(R"(^\d{4}-\d{2}-[A-Za-z]+$)");
  std::optional<Regex> day = Regex::make(R"(^\d{4}-\d{2}-\d{2}$)");
  std::optional<Regex> yearMonth = Regex::make(R"(^\d{4}-\d{2}$)");
};

// A pattern that did not compile matches nothing.
bool matches(const std::optional<Regex>& regex, std::string_view name) {
  return regex && regex->matchesWhole(name);
}

// Walks the tree with its own stack of pending folders instead of recursion, so depth costs no
// call stack. A visitor returning false ends the listing of its folder.
int countMediaIn(const fs::path& folder) {
  const ExtensionSet& media = CameraPreset::other().keep;
  int count = 0;
  std::vector<fs::path> pending;
  auto visit = [&](const fs::path& current) {
    // The path is copied because the returned lambda outlives the call that received it by
    // reference; the other captures live in the enclosing function.
    return [&, current](std::string_view name, EntryType type) {
      if (isHidden(name)) return true;
      if (type == EntryType::folder) {
        if (!isPackage(name)) pending.push_back(current / name);
        return true;
      }
      // Names first: partial copies and manifests need no further look.
      if (endsWith(name, JobJournal::partialSuffix) || name == "vessik-manifest.json") {
        return true;
      }
      if (type != EntryType::regularFile) return true;  // links are neither counted nor entered
      if (media.count(lowercased(fileExtension(name))) == 0) return true;
      // Stops on reaching the limit, so a result equal to countLimit means at least that many.
      // With a limit of 3, the third file makes 3 < 3 false.
      return ++count < ArchiveScan::countLimit;
    };
  };
  // The folder itself may be reached through a link; nothing below it is.
  forEachEntry(folder, FolderLink::follow, visit(folder));
  // Asked to stop (the program is leaving), the count so far is the answer: nobody reads it.
  while (!pending.empty() && count < ArchiveScan::countLimit && !OwnedThreads::stopAsked()) {
    // Taken off the stack before the listing starts, since the visitor pushes to pending and could
    // move its elements.
    fs::path current = std::move(pending.back());
    pending.pop_back();
    forEachEntry(current, FolderLink::refuse, visit(current));
  }
  return count;
}

// Each folder inside a year folder casts at most one vote. A 2024 holding 2024-05-May,
// 2024-06-June and 2024-07-01 gives month 2 and day 1, so byMonth.
ArchiveScan::Layout layoutOf(const fs::path& folder) {
  static const ArchivePatterns p;
  int month = 0, day = 0, camera = 0;
  for (const std::string& year : ArchiveScan::subfolderNames(folder)) {
    if (!matches(p.year, year)) continue;
    for (const std::string& inner : ArchiveScan::subfolderNames(folder / year)) {
      if (matches(p.month, inner)) {
        ++month;
      } else if (matches(p.day, inner)) {
        ++day;
      } else {
        // The camera folder's own name can be anything; one year-month folder below it is enough
        // for a vote.
        auto below = ArchiveScan::subfolderNames(folder / year / inner);
        if (std::any_of(below.begin(), below.end(),
                        [&](const std::string& name) { return matches(p.yearMonth, name); })) {
          ++camera;
        }
      }
    }
  }
  int best = std::max({month, day, camera});
  if (best == 0) return ArchiveScan::Layout::other;
  // Ties go to month, then day, then camera.
  if (month == best) return ArchiveScan::Layout::byMonth;
  if (day == best) return ArchiveScan::Layout::byDay;
  return ArchiveScan::Layout::byCamera;
}

}  // namespace

int ArchiveScan::countMedia(const fs::path& folder) {
  try {
    return countMediaIn(folder);
  } catch (...) {
    return 0;  // only a failed allocation can get here; the scan never fails
  }
}

ArchiveScan::Layout ArchiveScan::detectLayout(const fs::path& folder) {
  try {
    return layoutOf(folder);
  } catch (...) {
    return Layout::other;
  }
}

std::vector<std::string> ArchiveScan::subfolderNames(const fs::path& folder) {
  std::vector<std::string> names;
  try {
    forEachEntry(folder, FolderLink::follow, [&](std::string_view name, EntryType type) {
      if (!isHidden(name) && type == EntryType::folder) names.emplace_back(name);
      return true;
    });
  } catch (...) {
    // Drops a half-read list, so after an exception the caller sees no subfolders.
    names.clear();
  }
  return names;
}

// Empty both for an unmounted destination and for one where no media was counted, which includes a
// count that failed.
std::optional<ArchiveScan> scanArchive(const VolumeInspector& volumes,
                                       const Destination& destination) {
  if (!volumes.isMounted(destination.url)) return std::nullopt;
  int count = ArchiveScan::countMedia(destination.url);
  if (count == 0) return std::nullopt;
  return ArchiveScan{count, ArchiveScan::detectLayout(destination.url)};
}

const char* toString(ArchiveScan::Layout layout) {
  return layoutNames[static_cast<std::size_t>(layout)];
}

json::Value toJson(const ArchiveScan& scan) {
  json::Value out = json::Value::object();
  out["files"] = scan.files;
  out["layout"] = toString(scan.layout);
  return out;
}

// Reverses toJson; an unknown layout name is reported as corrupted data, with its path, rather
// than read as other.
ArchiveScan archiveScanFromJson(const json::Value& value, const json::Path& path) {
  json::Object object(value, path);
  ArchiveScan scan;
  scan.files = object.integer("files");
  std::string layout = object.string("layout");
  for (std::size_t i = 0; i < layoutNames.size(); ++i) {
    if (layout == layoutNames[i]) {
      scan.layout = static_cast<ArchiveScan::Layout>(i);
      return scan;
    }
  }
  json::throwCorrupted(object.pathTo("layout"),
                       "Cannot initialize Layout from invalid String value " + layout);
}

}  // namespace vessik
