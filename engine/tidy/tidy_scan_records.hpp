#pragma once
// A folder as the tidy engine sees it before anything moves: the files that can be tidied, the
// entries left alone with their reason, the cameras found, and the progress values that scanning,
// applying and undoing report. Plain values; paths are relative to the scanned folder, "/" between
// components.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/dates.hpp"
#include "engine/core/json_fields.hpp"

namespace vessik {

enum class TidySkipReason { helper, empty, notHere, duplicate, package, system };

const char* toString(TidySkipReason reason);
/// nullopt for any text but the six case names.
std::optional<TidySkipReason> tidySkipReasonFromString(std::string_view text);

struct TidyFile {
  std::string rel;
  std::int64_t size = 0;
  std::optional<Date> date;  // capture date from the media itself
  Date fileDate;             // modification time, whole seconds
  std::optional<std::string> camera;
  std::optional<std::string> presetID;
  std::optional<std::string> place;
  std::optional<std::string> sha256;  // only for files hashed because another shares their size

  /// The last component of rel.
  std::string_view name() const;
  /// rel without its last component ("" at the top).
  std::string_view folder() const;
  /// folder + "/" + the name's stem, lower-cased: files sharing it are siblings (a photo and its
  /// raw file, the still and clip of a live photo).
  std::string siblingKey() const;

  bool operator==(const TidyFile&) const = default;
};

struct TidySkip {
  std::string rel;
  TidySkipReason reason = TidySkipReason::helper;
  std::int64_t size = 0;
  std::optional<std::string> of;  // for duplicates: the rel of the file kept

  bool operator==(const TidySkip&) const = default;
};

struct TidyCamera {
  std::string name;
  std::optional<std::string> presetID;
  int count = 0;

  bool operator==(const TidyCamera&) const = default;
};

/// A folder as a scan held it: its device and inode, and the identity of its drive's file system
/// (VolumeInspector::volumeUUID) when the scan was told it.
struct TidyFolderId {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::optional<std::string> volume;

  bool operator==(const TidyFolderId&) const = default;
};

struct TidyScan {
  std::filesystem::path root;
  /// The folder the scan read, held open while it read: a plan made from the scan is carried out
  /// on that folder only, not on another drive found at root later. None for a scan not made by
  /// scan() (decoded, built by hand); not in its JSON.
  std::optional<TidyFolderId> rootId;
  std::vector<TidyFile> files;    // listing order
  std::vector<TidySkip> skipped;  // by rel ascending
  int folders = 0;                // folders met below the root, packages included
  std::vector<std::string> packages;

  int totalCount() const;
  std::int64_t totalBytes() const;
  std::vector<TidyFile> undatedFiles() const;
  /// Files directly in the scanned folder.
  int looseFiles() const;
  std::optional<Date> firstDate() const;
  std::optional<Date> lastDate() const;
  std::vector<TidySkip> skippedFiles(TidySkipReason reason) const;
  /// One entry per camera name, most files first, equal counts by name in plain order. The first
  /// file seen with a name gives its preset id.
  std::vector<TidyCamera> cameras() const;

  bool operator==(const TidyScan&) const = default;
};

struct TidyProgress {
  enum class Phase { listing, reading, hashing, placing, undoing };

  Phase phase = Phase::listing;
  int done = 0;
  int total = 0;
  std::int64_t bytesDone = 0;
  std::int64_t bytesTotal = 0;
  std::optional<std::string> current;
  std::optional<std::string> to;

  bool operator==(const TidyProgress&) const = default;
};

const char* toString(TidyProgress::Phase phase);

using TidyProgressFn = std::function<void(const TidyProgress&)>;

namespace Tidy {

/// The system's own files and folder, ignored wherever a scan meets them.
const std::set<std::string, std::less<>>& ownNames();
/// Low-resolution proxies, thumbnails and edit sidecars (lower-case extensions).
const std::set<std::string, std::less<>>& helperExtensions();
/// Folders left whole (lower-case extensions).
const std::set<std::string, std::less<>>& packageExtensions();
/// Extensions that make a file a video when refining by type.
const std::set<std::string, std::less<>>& videoExtensions();

/// The folder of files without a date.
inline constexpr std::string_view undatedFolder = "Undated";

}  // namespace Tidy

inline constexpr auto tidySkipReasonNames = json::names<TidySkipReason>(
    "TidySkipReason", {"helper", "empty", "notHere", "duplicate", "package", "system"});
inline constexpr auto tidyPhaseNames = json::names<TidyProgress::Phase>(
    "Phase", {"listing", "reading", "hashing", "placing", "undoing"});

// JSON: keys are the field names; absent optionals are left out. Dates in the call's style.
template <>
inline constexpr auto json::codec<TidyFile> = json::record(
    json::field("rel", &TidyFile::rel), json::field("size", &TidyFile::size),
    json::field("date", &TidyFile::date), json::field("fileDate", &TidyFile::fileDate),
    json::field("camera", &TidyFile::camera), json::field("presetID", &TidyFile::presetID),
    json::field("place", &TidyFile::place), json::field("sha256", &TidyFile::sha256));

template <>
inline constexpr auto json::codec<TidySkip> = json::record(json::field("rel", &TidySkip::rel),
                                                           json::field("reason", &TidySkip::reason,
                                                                       tidySkipReasonNames),
                                                           json::field("size", &TidySkip::size),
                                                           json::field("of", &TidySkip::of));

template <>
inline constexpr auto json::codec<TidyCamera> = json::record(
    json::field("name", &TidyCamera::name), json::field("presetID", &TidyCamera::presetID),
    json::field("count", &TidyCamera::count));

/// "root" as a file URL.
template <>
inline constexpr auto json::codec<TidyScan> = json::record(
    json::field("root", &TidyScan::root, json::fileURL), json::field("files", &TidyScan::files),
    json::field("skipped", &TidyScan::skipped), json::field("folders", &TidyScan::folders),
    json::field("packages", &TidyScan::packages));

template <>
inline constexpr auto json::codec<TidyProgress> = json::record(
    json::field("phase", &TidyProgress::phase, tidyPhaseNames),
    json::field("done", &TidyProgress::done), json::field("total", &TidyProgress::total),
    json::field("bytesDone", &TidyProgress::bytesDone),
    json::field("bytesTotal", &TidyProgress::bytesTotal),
    json::field("current", &TidyProgress::current), json::field("to", &TidyProgress::to));

json::Value toJson(const TidyFile& file, json::DateStyle dates = json::DateStyle::iso8601);
json::Value toJson(const TidySkip& skip);
json::Value toJson(const TidyCamera& camera);
json::Value toJson(const TidyScan& scan, json::DateStyle dates = json::DateStyle::iso8601);
json::Value toJson(const TidyProgress& progress);
/// Strict readers: required keys must be there with their types. Throw json::DecodeError.
TidyFile tidyFileFromJson(const json::Value& value, const json::Path& path = {},
                          json::DateStyle dates = json::DateStyle::iso8601);
TidySkip tidySkipFromJson(const json::Value& value, const json::Path& path = {});
TidyCamera tidyCameraFromJson(const json::Value& value, const json::Path& path = {});
TidyScan tidyScanFromJson(const json::Value& value, const json::Path& path = {},
                          json::DateStyle dates = json::DateStyle::iso8601);

/// Sorts by key in plain text order, keeping the order of equal keys.
template <class T, class Key>
void sortPlain(std::vector<T>& list, Key key);

}  // namespace vessik

#include <algorithm>

#include "engine/core/text.hpp"

namespace vessik {

template <class T, class Key>
void sortPlain(std::vector<T>& list, Key key) {
  std::stable_sort(list.begin(), list.end(),
                   [&](const T& a, const T& b) { return plainLess(key(a), key(b)); });
}

}  // namespace vessik
