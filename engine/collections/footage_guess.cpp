/*
 * Sorts a folder's notes into collections by trip, content and kind. guess works in passes: it
 * collects the trips' paths, puts each note on one or more path lists, dissolves groups that are
 * too small and turns the lists that are not empty into collections. Codes are given in that last
 * pass against one shared set, so the order of adding decides which collection gets its preferred
 * code. A file may end up in several collections, such as a trip and the talking heads.
 */
#include "engine/collections/footage_guess.hpp"

#include <algorithm>
#include <map>
#include <set>
#include <unordered_set>

#include "engine/backup/camera/file_names.hpp"
#include "engine/collections/collection_codes.hpp"
#include "engine/collections/plain_order.hpp"
#include "engine/collections/themes.hpp"
#include "engine/collections/trips.hpp"
#include "engine/core/text.hpp"
#include "engine/notes/file_note.hpp"

namespace vessik::Collections {

namespace {

constexpr double talkingHeadShortest = 3.0;
constexpr double talkingHeadFaceArea = 0.025;
constexpr double talkingHeadFaceFrames = 0.3;
constexpr double screenshotLabelScore = 0.9;
constexpr double talkingHeadThemeScore = 0.5;
constexpr std::size_t fewestGroupPaths = 3;
constexpr const char* documentsKey = "documents";

bool sendsToOther(const FileNote& note) {
  return std::any_of(note.flags.begin(), note.flags.end(), [](const std::string& flag) {
    return flag == "empty file" || flag == "all black";
  });
}

}  // namespace

bool isTalkingHead(const FileNote& note) {
  // Every measure must be present: a note lacking a length, face area or face share fails. The
  // limits themselves pass, so a clip with sound, one face, 3.0 seconds, area 0.025 and frames 0.3
  // counts, while three faces do not.
  return note.kind == FileNote::Kind::clip && note.audio.value_or(false) && note.seconds &&
         *note.seconds >= talkingHeadShortest && (note.faces == 1 || note.faces == 2) &&
         note.faceArea && *note.faceArea >= talkingHeadFaceArea && note.faceFrames &&
         *note.faceFrames >= talkingHeadFaceFrames;
}

bool isScreenshot(const FileNote& note) {
  // The extension alone decides for a PNG, whatever its name or labels.
  if (asciiLower(fileExtension(note.name)) == "png") return true;
  const std::string lower = lowercased(note.name);
  if (startsWith(lower, "screenshot") || startsWith(lower, "screen shot")) return true;
  return std::any_of(note.labels.begin(), note.labels.end(), [](const FileNote::Label& label) {
    return label.name == "screenshot" && label.score >= screenshotLabelScore;
  });
}

std::vector<FootageCollection> guess(const std::vector<FileNote>& notes, Date reference) {
  using Source = FootageCollection::Source;
  const std::vector<Trip> tripList = trips(notes, reference);
  std::unordered_set<std::string> tripPaths;
  for (const auto& trip : tripList) {
    for (const auto& path : trip.paths) tripPaths.insert(plainKey(path));
  }

  std::vector<std::string> talking, broll, photos, screenshots, other;
  std::map<std::string, std::vector<std::string>> groups;  // theme id or "documents"
  for (const auto& note : notes) {
    // Tested before everything else, so a flagged file joins no theme, document or talking head
    // list.
    if (sendsToOther(note)) {
      other.push_back(note.path);
      continue;
    }
    const auto theme = bestTheme(note);
    const bool document = isDocument(note);
    const bool clip = note.kind == FileNote::Kind::clip;
    // A trip file already has its place, so here it is added only to talking heads and documents,
    // and to both if it fits both.
    if (tripPaths.count(plainKey(note.path))) {
      if (isTalkingHead(note)) talking.push_back(note.path);
      if (document && !isScreenshot(note)) groups[documentsKey].push_back(note.path);
      continue;
    }
    // The order of these tests matters: a clip that is a document goes to the documents even if it
    // would pass as a talking head, and a screenshot never reaches the themes.
    if (document && !isScreenshot(note)) {
      groups[documentsKey].push_back(note.path);
    } else if (clip && isTalkingHead(note)) {
      talking.push_back(note.path);
      // A talking head joins a theme as well only from a score of 0.5; other clips and photos take
      // their best theme at any score.
      if (theme && theme->score >= talkingHeadThemeScore) groups[theme->id].push_back(note.path);
    } else if (clip) {
      (theme ? groups[theme->id] : broll).push_back(note.path);
    } else if (isScreenshot(note)) {
      screenshots.push_back(note.path);
    } else {
      (theme ? groups[theme->id] : photos).push_back(note.path);
    }
  }

  // Groups of 1 or 2 are dissolved: their talking heads stay only there, photos go to the photos
  // and everything else to B-roll.
  std::unordered_set<std::string> photoPaths, talkingPaths;
  // The groups hold only paths, so the kind of each file has to be looked up again when a group is
  // dissolved.
  for (const auto& note : notes) {
    if (note.kind == FileNote::Kind::photo) photoPaths.insert(plainKey(note.path));
  }
  for (const auto& path : talking) talkingPaths.insert(plainKey(path));
  for (auto it = groups.begin(); it != groups.end();) {
    if (it->second.size() >= fewestGroupPaths) {
      ++it;
      continue;
    }
    for (const auto& path : it->second) {
      const std::string key = plainKey(path);
      // In a theme with one talking head and one photo, the photo moves to the photos and the clip
      // is not added again.
      if (talkingPaths.count(key)) continue;
      (photoPaths.count(key) ? photos : broll).push_back(path);
    }
    // Erasing gives the next valid iterator. It also removes the key, which is how the later steps
    // know that a group is gone.
    it = groups.erase(it);
  }

  std::vector<FootageCollection> out;
  std::set<std::string> taken;
  const auto add = [&](std::string id, std::string name, std::string code, Source source,
                       std::vector<std::string> paths) {
    if (paths.empty()) return;
    // Recorded before the code is moved into the collection, so that later codes avoid it.
    taken.insert(code);
    out.emplace_back(std::move(id), std::move(name), std::move(code), source, std::move(paths));
  };
  const auto addNamed = [&](std::string id, std::string name, Source source,
                            std::vector<std::string> paths) {
    if (paths.empty()) return;
    // Must come before the call below, which moves name away.
    std::string code = makeCode(name, taken);
    add(std::move(id), std::move(name), std::move(code), source, std::move(paths));
  };

  for (const auto& trip : tripList) {
    if (trip.paths.empty()) continue;
    // Trips come first and so have first claim on their codes; two trips with the same code are
    // told apart by a number.
    add(trip.id, trip.name, uniqueCode(trip.code, taken), Source::files, trip.paths);
  }
  addNamed("talking-head", "Talking head", Source::guess, std::move(talking));

  // Theme groups by size, most first; equal sizes in the order of the theme table.
  std::vector<const Theme*> themeOrder;
  for (const auto& theme : themes()) {
    if (groups.count(theme.id)) themeOrder.push_back(&theme);
  }
  // The sizes are compared while the lists are still whole; the loop after this moves them out, so
  // the two cannot be merged.
  std::stable_sort(themeOrder.begin(), themeOrder.end(), [&](const Theme* a, const Theme* b) {
    return groups[a->id].size() > groups[b->id].size();
  });
  for (const Theme* theme : themeOrder) {
    addNamed(theme->id, theme->title, Source::guess, std::move(groups[theme->id]));
  }
  if (auto documents = groups.find(documentsKey); documents != groups.end()) {
    addNamed(documentsKey, "Documents", Source::guess, std::move(documents->second));
  }
  addNamed("b-roll", "B-roll", Source::guess, std::move(broll));
  addNamed("photos", "Photos", Source::files, std::move(photos));
  addNamed("screenshots", "Screenshots", Source::files, std::move(screenshots));
  addNamed(std::string(FootageCollection::otherID), "Other", Source::files, std::move(other));
  return out;
}

}  // namespace vessik::Collections
