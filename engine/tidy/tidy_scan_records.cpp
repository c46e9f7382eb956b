#include "engine/tidy/tidy_scan_records.hpp"

#include <map>

#include "engine/backup/camera/file_names.hpp"
#include "engine/core/file_url.hpp"

namespace vessik {

namespace {

using Names = std::set<std::string, std::less<>>;

std::string_view parentOf(std::string_view rel) {
  auto slash = rel.rfind('/');
  return slash == std::string_view::npos ? std::string_view{} : rel.substr(0, slash);
}

}  // namespace

const char* toString(TidySkipReason reason) {
  switch (reason) {
    case TidySkipReason::helper:
      return "helper";
    case TidySkipReason::empty:
      return "empty";
    case TidySkipReason::notHere:
      return "notHere";
    case TidySkipReason::duplicate:
      return "duplicate";
    case TidySkipReason::package:
      return "package";
    case TidySkipReason::system:
      return "system";
  }
  return "";
}

std::optional<TidySkipReason> tidySkipReasonFromString(std::string_view text) {
  for (auto reason : {TidySkipReason::helper, TidySkipReason::empty, TidySkipReason::notHere,
                      TidySkipReason::duplicate, TidySkipReason::package, TidySkipReason::system}) {
    if (text == toString(reason)) return reason;
  }
  return std::nullopt;
}

const char* toString(TidyProgress::Phase phase) {
  switch (phase) {
    case TidyProgress::Phase::listing:
      return "listing";
    case TidyProgress::Phase::reading:
      return "reading";
    case TidyProgress::Phase::hashing:
      return "hashing";
    case TidyProgress::Phase::placing:
      return "placing";
    case TidyProgress::Phase::undoing:
      return "undoing";
  }
  return "";
}

std::string_view TidyFile::name() const { return lastPathComponent(rel); }

std::string_view TidyFile::folder() const { return parentOf(rel); }

std::string TidyFile::siblingKey() const {
  return std::string(folder()) + "/" + lowercased(splitFileName(name()).stem);
}

int TidyScan::totalCount() const { return static_cast<int>(files.size() + skipped.size()); }

std::int64_t TidyScan::totalBytes() const {
  std::int64_t total = 0;
  for (const auto& file : files) total += file.size;
  for (const auto& skip : skipped) total += skip.size;
  return total;
}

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

std::vector<TidyCamera> TidyScan::cameras() const {
  std::vector<TidyCamera> out;
  std::map<std::string, std::size_t, std::less<>> index;
  for (const auto& file : files) {
    if (!file.camera) continue;
    auto [it, added] = index.try_emplace(*file.camera, out.size());
    if (added) out.push_back(TidyCamera{*file.camera, file.presetID, 0});
    ++out[it->second].count;
  }
  std::stable_sort(out.begin(), out.end(), [](const TidyCamera& a, const TidyCamera& b) {
    if (a.count != b.count) return a.count > b.count;
    return plainLess(a.name, b.name);
  });
  return out;
}

namespace Tidy {

const Names& ownNames() {
  static const Names names{"vessik-manifest.json", "vessik-moves.json", ".vessik-index.json",
                           "Vessik Notes"};
  return names;
}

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
  json::Value out = json::Value::object();
  out["rel"] = file.rel;
  out["size"] = file.size;
  if (file.date) out["date"] = json::dateValue(*file.date, dates);
  out["fileDate"] = json::dateValue(file.fileDate, dates);
  if (file.camera) out["camera"] = *file.camera;
  if (file.presetID) out["presetID"] = *file.presetID;
  if (file.place) out["place"] = *file.place;
  if (file.sha256) out["sha256"] = *file.sha256;
  return out;
}

json::Value toJson(const TidySkip& skip) {
  json::Value out = json::Value::object();
  out["rel"] = skip.rel;
  out["reason"] = toString(skip.reason);
  out["size"] = skip.size;
  if (skip.of) out["of"] = *skip.of;
  return out;
}

json::Value toJson(const TidyCamera& camera) {
  json::Value out = json::Value::object();
  out["name"] = camera.name;
  if (camera.presetID) out["presetID"] = *camera.presetID;
  out["count"] = camera.count;
  return out;
}

json::Value toJson(const TidyScan& scan, json::DateStyle dates) {
  json::Value out = json::Value::object();
  out["root"] = fileURLString(scan.root);
  out["files"] = json::arrayOf(scan.files, [&](const TidyFile& f) { return toJson(f, dates); });
  out["skipped"] = json::arrayOf(scan.skipped, [](const TidySkip& s) { return toJson(s); });
  out["folders"] = scan.folders;
  out["packages"] = scan.packages;
  return out;
}

json::Value toJson(const TidyProgress& progress) {
  json::Value out = json::Value::object();
  out["phase"] = toString(progress.phase);
  out["done"] = progress.done;
  out["total"] = progress.total;
  out["bytesDone"] = progress.bytesDone;
  out["bytesTotal"] = progress.bytesTotal;
  if (progress.current) out["current"] = *progress.current;
  if (progress.to) out["to"] = *progress.to;
  return out;
}

TidyFile tidyFileFromJson(const json::Value& value, const json::Path& path, json::DateStyle dates) {
  json::Object object(value, path);
  TidyFile file;
  file.rel = object.string("rel");
  file.size = object.int64("size");
  file.date = object.optDate("date", dates);
  file.fileDate = object.date("fileDate", dates);
  file.camera = object.optString("camera");
  file.presetID = object.optString("presetID");
  file.place = object.optString("place");
  file.sha256 = object.optString("sha256");
  return file;
}

TidySkip tidySkipFromJson(const json::Value& value, const json::Path& path) {
  json::Object object(value, path);
  TidySkip skip;
  skip.rel = object.string("rel");
  std::string reason = object.string("reason");
  auto parsed = tidySkipReasonFromString(reason);
  if (!parsed) {
    json::throwCorrupted(object.pathTo("reason"),
                         "Cannot initialize TidySkipReason from invalid String value " + reason);
  }
  skip.reason = *parsed;
  skip.size = object.int64("size");
  skip.of = object.optString("of");
  return skip;
}

TidyCamera tidyCameraFromJson(const json::Value& value, const json::Path& path) {
  json::Object object(value, path);
  return TidyCamera{object.string("name"), object.optString("presetID"), object.integer("count")};
}

TidyScan tidyScanFromJson(const json::Value& value, const json::Path& path, json::DateStyle dates) {
  json::Object object(value, path);
  TidyScan scan;
  auto root = pathFromFileURL(object.string("root"));
  if (!root) json::throwCorrupted(object.pathTo("root"), "Invalid URL string.");
  scan.root = *root;
  scan.files = object.array<TidyFile>("files", [&](const json::Value& v, const json::Path& p) {
    return tidyFileFromJson(v, p, dates);
  });
  scan.skipped = object.array<TidySkip>("skipped", tidySkipFromJson);
  scan.folders = object.integer("folders");
  scan.packages = object.strings("packages");
  return scan;
}

}  // namespace vessik
