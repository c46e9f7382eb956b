/*
 * Answers questions about a scan's records: parts of a path, totals, date range and cameras, along
 * with the name sets the walk consults to classify entries. The TidyScan methods work from files
 * and skipped afresh on each call and cache nothing, so they follow changes to those vectors. The
 * JSON functions only pass on to the codecs declared beside the records, which is where a new
 * field has to be added.
 */
#include "engine/tidy/tidy_scan_records.hpp"

#include <map>

#include "engine/backup/camera/file_names.hpp"
#include "engine/core/file_url.hpp"

namespace vessik {

namespace {

using Names = std::set<std::string, std::less<>>;

// "a/b/c.jpg" gives "a/b" and "c.jpg" gives "". The result is a view into the caller's text and
// must not outlive it.
std::string_view parentOf(std::string_view rel) {
  auto slash = rel.rfind('/');
  return slash == std::string_view::npos ? std::string_view{} : rel.substr(0, slash);
}

}  // namespace

const char* toString(TidySkipReason reason) { return tidySkipReasonNames.name(reason); }

std::optional<TidySkipReason> tidySkipReasonFromString(std::string_view text) {
  return tidySkipReasonNames.find(text);
}

const char* toString(TidyProgress::Phase phase) { return tidyPhaseNames.name(phase); }

std::string_view TidyFile::name() const { return lastPathComponent(rel); }

// Points into rel, so it holds only while this file exists and rel is unchanged.
std::string_view TidyFile::folder() const { return parentOf(rel); }

// Only the stem is lower-cased, not the folder: "Trip/IMG_1.JPG" and "Trip/img_1.dng" both give
// "Trip/img_1", but a file in "trip" gets another key. At the top the key starts with the slash,
// as in "/img_1".
std::string TidyFile::siblingKey() const {
  return std::string(folder()) + "/" + lowercased(splitFileName(name()).stem);
}

// A package counts as one entry, whatever it holds.
int TidyScan::totalCount() const { return static_cast<int>(files.size() + skipped.size()); }

// Duplicates add their full size; packages add 0 in a scan made by scan(), which does not measure
// them.
std::int64_t TidyScan::totalBytes() const {
  std::int64_t total = 0;
  for (const auto& file : files) total += file.size;
  for (const auto& skip : skipped) total += skip.size;
  return total;
}

// Looks at the capture date alone: a file with nothing but a modification time is undated here.
std::vector<TidyFile> TidyScan::undatedFiles() const {
  std::vector<TidyFile> out;
  for (const auto& file : files) {
    if (!file.date) out.push_back(file);
  }
  return out;
}

int TidyScan::looseFiles() const {
  int count = 0;
  for (const auto& file : files) {
    if (file.rel.find('/') == std::string::npos) ++count;
  }
  return count;
}

// Files without a capture date are ignored; nullopt when no file has one.
std::optional<Date> TidyScan::firstDate() const {
  std::optional<Date> first;
  for (const auto& file : files) {
    if (file.date && (!first || *file.date < *first)) first = file.date;
  }
  return first;
}

std::optional<Date> TidyScan::lastDate() const {
  std::optional<Date> last;
  for (const auto& file : files) {
    if (file.date && (!last || *file.date > *last)) last = file.date;
  }
  return last;
}

std::vector<TidySkip> TidyScan::skippedFiles(TidySkipReason reason) const {
  std::vector<TidySkip> out;
  for (const auto& skip : skipped) {
    if (skip.reason == reason) out.push_back(skip);
  }
  return out;
}

// index maps a camera name to its position in out. Positions are used because push_back may move
// the elements, and the sort has to come last because it makes those positions stale.
std::vector<TidyCamera> TidyScan::cameras() const {
  std::vector<TidyCamera> out;
  std::map<std::string, std::size_t, std::less<>> index;
  for (const auto& file : files) {
    if (!file.camera) continue;
    // out.size() is the place a new entry is about to take, so the push below must follow at once.
    auto [it, added] = index.try_emplace(*file.camera, out.size());
    if (added) out.push_back(TidyCamera{*file.camera, file.presetID, 0});
    ++out[it->second].count;
  }
  // Counts of 2 for A, 5 for B and 2 for C come out as B, A, C.
  std::stable_sort(out.begin(), out.end(), [](const TidyCamera& a, const TidyCamera& b) {
    if (a.count != b.count) return a.count > b.count;
    return plainLess(a.name, b.name);
  });
  return out;
}

namespace Tidy {

// The walk compares these with names as they stand, so case counts. The set is built on the first
// call and shared by later ones.
const Names& ownNames() {
  static const Names names{"vessik-manifest.json", "vessik-moves.json", ".vessik-index.json",
                           "Vessik Notes"};
  return names;
}

// Written without the dot; callers lower-case the extension before they look it up.
const Names& helperExtensions() {
  static const Names names{"lrv", "thm", "aae", "lrf"};
  return names;
}

const Names& packageExtensions() {
  static const Names names{"photoslibrary", "app",       "fcpbundle",    "imovielibrary",
                           "lrlibrary",     "aplibrary", "photolibrary", "migratedphotolibrary",
                           "dvdmedia",      "pkg",       "bundle",       "rtfd"};
  return names;
}

const Names& videoExtensions() {
  static const Names names{"mp4", "mov",  "m4v", "avi",  "mts", "m2ts",
                           "mxf", "insv", "360", "braw", "r3d"};
  return names;
}

}  // namespace Tidy

json::Value toJson(const TidyFile& file, json::DateStyle dates) {
  return json::encode(file, dates);
}

// Takes no date style, since a skip holds no dates.
json::Value toJson(const TidySkip& skip) { return json::encode(skip); }

json::Value toJson(const TidyCamera& camera) { return json::encode(camera); }

json::Value toJson(const TidyScan& scan, json::DateStyle dates) {
  return json::encode(scan, dates);
}

json::Value toJson(const TidyProgress& progress) { return json::encode(progress); }

TidyFile tidyFileFromJson(const json::Value& value, const json::Path& path, json::DateStyle dates) {
  return json::decode<TidyFile>(value, path, dates);
}

TidySkip tidySkipFromJson(const json::Value& value, const json::Path& path) {
  return json::decode<TidySkip>(value, path);
}

TidyCamera tidyCameraFromJson(const json::Value& value, const json::Path& path) {
  return json::decode<TidyCamera>(value, path);
}

TidyScan tidyScanFromJson(const json::Value& value, const json::Path& path, json::DateStyle dates) {
  return json::decode<TidyScan>(value, path, dates);
}

}  // namespace vessik
