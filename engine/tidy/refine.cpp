/*
 * Splits the files of one folder into sub-folders and converts the chosen way of splitting to and
 * from JSON. The split first indexes the folder's files by sibling key and by day, then names a
 * sub-folder for each file, and hands the named ones to buildPlan. The indexes must be complete
 * before the naming starts, because a file may borrow its place from one later in the scan.
 */
#include "engine/tidy/refine.hpp"

#include <map>
#include <optional>
#include <unordered_map>
#include <unordered_set>

#include "engine/backup/camera/file_names.hpp"
#include "engine/backup/camera/folder_pattern.hpp"
#include "engine/core/json_fields.hpp"
#include "engine/core/text.hpp"
#include "engine/tidy/plan_builder.hpp"
#include "engine/tidy/scan_views.hpp"

namespace vessik {

namespace {

// In the order of RefineBy::Kind: toJson indexes this with the enum value and refineByFromJson
// casts the index back. A new kind needs its name at the same position and a higher loop limit
// there.
constexpr const char* kindNames[] = {"day",   "dayAndPlace", "camera",
                                     "place", "type",        "collections"};

using DayPlaces = std::unordered_map<std::string, std::map<std::string, int>>;

bool isVideo(const TidyFile& file) {
  return Tidy::videoExtensions().count(asciiLower(fileExtension(file.name()))) > 0;
}

// Tries the file's own place, then that of a file with the same sibling key, then the commonest
// place of its day. With Rome 3, Oslo 3 and Bern 1 on that day the answer is Oslo. An undated file
// cannot use the last step and may end with none.
std::optional<std::string> refinePlace(const TidyFile& file,
                                       const std::unordered_map<std::string, std::string>& byKey,
                                       const DayPlaces& dayPlaces, std::string_view zone) {
  if (file.place) return file.place;
  if (auto it = byKey.find(file.siblingKey()); it != byKey.end()) return it->second;
  if (file.date) {
    auto day = dayPlaces.find(Tidy::dayKey(*file.date, zone));
    if (day != dayPlaces.end()) {
      // Most files first; equal counts by the place that sorts first.
      const std::string* best = nullptr;
      int bestCount = 0;
      for (const auto& [place, count] : day->second) {
        if (!best || count > bestCount || (count == bestCount && plainLess(place, *best))) {
          best = &place;
          bestCount = count;
        }
      }
      if (best) return *best;
    }
  }
  return std::nullopt;
}

std::string displayPlace(const std::string& place, const TidyOptions& options) {
  return options.placeName(place).value_or(place);
}

// Matches rel itself or a longer path that ends in it. The leading slash keeps to whole path
// parts: "a/x.jpg" matches "/m/a/x.jpg" but not "/m/ba/x.jpg".
bool holds(const FootageCollection& collection, const std::string& rel) {
  for (const auto& path : collection.paths) {
    if (path == rel) return true;
  }
  std::string tail = "/" + rel;
  for (const auto& path : collection.paths) {
    if (endsWith(path, tail)) return true;
  }
  return false;
}

}  // namespace

json::Value toJson(const RefineBy& by) {
  json::Value payload = json::Value::object();
  if (by.kind == RefineBy::Kind::collections) {
    payload["_0"] = json::encode(by.collections);
  }
  json::Value out = json::Value::object();
  out[kindNames[static_cast<int>(by.kind)]] = std::move(payload);
  return out;
}

RefineBy refineByFromJson(const json::Value& value, const json::Path& path) {
  json::Object object(value, path);
  std::optional<int> found;
  int known = 0;
  for (int i = 0; i < 6; ++i) {
    if (value.contains(kindNames[i])) {
      ++known;
      found = i;
    }
  }
  // Counts the known names instead of stopping at the first, so that two of them are refused just
  // like none.
  if (known != 1) {
    throw json::DecodeError(json::DecodeError::Kind::typeMismatch, path,
                            "Invalid number of keys found, expected one.");
  }
  RefineBy by;
  by.kind = static_cast<RefineBy::Kind>(*found);
  json::Object payload = object.object(kindNames[*found]);
  if (by.kind == RefineBy::Kind::collections) {
    by.collections =
        json::decode<std::vector<FootageCollection>>(payload.required("_0"), payload.pathTo("_0"));
  }
  return by;
}

namespace Tidy {

TidyPlan refine(const TidyScan& scan, std::string_view folder, const RefineBy& by,
                const TidyOptions& options) {
  const std::string& zone = options.timeZone;
  std::vector<TidyFile> files;
  for (const auto& file : scan.files) {
    if (file.folder() == folder) files.push_back(file);
  }

  // Keys of all files without a video extension. A video that shares one is filed under "Photos"
  // with its partner, so a split by type does not separate the two.
  std::unordered_set<std::string> stillKeys;
  for (const auto& file : files) {
    if (!isVideo(file)) stillKeys.insert(file.siblingKey());
  }
  std::unordered_map<std::string, std::string> placeByKey;
  DayPlaces dayPlaces;
  for (const auto& file : files) {
    if (!file.place) continue;
    // The first file in scan order settles the place of its key; later ones still count towards
    // their day below.
    placeByKey.try_emplace(file.siblingKey(), *file.place);
    if (file.date) ++dayPlaces[dayKey(*file.date, zone)][*file.place];
  }

  std::vector<PlannedFile> planned;
  for (const auto& file : files) {
    std::optional<std::string> name;
    switch (by.kind) {
      case RefineBy::Kind::day:
        if (file.date) name = dayKey(*file.date, zone);
        break;
      case RefineBy::Kind::dayAndPlace:
        if (file.date) {
          name = dayKey(*file.date, zone);
          if (auto place = refinePlace(file, placeByKey, dayPlaces, zone)) {
            std::string label = safeNameComponent(displayPlace(*place, options));
            // A place whose name is empty after cleaning leaves the day alone as the folder name,
            // without a trailing space.
            if (!label.empty()) *name += " " + label;
          }
        }
        break;
      case RefineBy::Kind::camera:
        name = safeNameComponent(file.camera.value_or("Other camera"));
        break;
      case RefineBy::Kind::place: {
        auto place = refinePlace(file, placeByKey, dayPlaces, zone);
        // Unlike the split by day, this one names a folder for files without a place too.
        name = safeNameComponent(place ? displayPlace(*place, options) : "No location");
        break;
      }
      case RefineBy::Kind::type:
        name = isVideo(file) && !stillKeys.count(file.siblingKey()) ? "Videos" : "Photos";
        break;
      case RefineBy::Kind::collections:
        for (const auto& collection : by.collections) {
          // The first collection that holds the file wins, so the order of by.collections matters.
          // The break leaves only this loop; if the cleaned name is empty, no later collection is
          // tried.
          if (holds(collection, file.rel)) {
            name = safeNameComponent(collection.name);
            break;
          }
        }
        break;
    }
    // Undated files in a split by day, and files in no collection, end here and get no move.
    if (!name || name->empty()) continue;
    planned.push_back(PlannedFile{file, joinPath(folder, *name), TidyMove::Kind::placed});
  }

  // Holds the files of this folder only, including those left without a sub-folder. files is moved
  // from here, so this must follow the loops above; planned has its own copies.
  TidyScan reduced;
  reduced.root = scan.root;
  reduced.rootId = scan.rootId;
  reduced.files = std::move(files);
  return buildPlan(planned, reduced, scan.root, TidyMode::inPlace, folder, {});
}

}  // namespace Tidy

}  // namespace vessik
