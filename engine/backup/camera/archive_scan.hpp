#pragma once
// A look at a folder that may already hold earlier backups: how many media files it has and how
// its folders are laid out, so that a new camera can be filed the same way. Reads only.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/backup/records/destination.hpp"
#include "engine/backup/sources/volume_inspector.hpp"
#include "engine/core/json.hpp"

namespace vessik {

struct ArchiveScan {
  enum class Layout {
    byMonth,   // 2024/2024-05-May
    byDay,     // 2024/2024-05-17
    byCamera,  // 2024/<camera>/2024-05
    other,     // none of these: never adopted
  };

  int files = 0;  // media files under the folder, at most countLimit
  Layout layout = Layout::other;
  bool operator==(const ArchiveScan&) const = default;

  static constexpr int countLimit = 200000;

  /// Media files (by the catch-all preset's extensions, any letter case) in the whole tree below
  /// folder, stopping at countLimit. Hidden entries and everything inside them, the insides of
  /// packages (folders with a library or bundle extension), links, partial copies and manifests
  /// are not counted. 0 when the folder cannot be listed; unreadable parts are passed over.
  static int countMedia(const std::filesystem::path& folder);
  /// The layout told by year folders (four digits) and the folders inside them; at most three
  /// levels of folders are listed and files are never looked at.
  static Layout detectLayout(const std::filesystem::path& folder);
  /// The visible folders directly inside folder (links are not folders), in listing order; empty
  /// when it cannot be listed.
  static std::vector<std::string> subfolderNames(const std::filesystem::path& folder);
};

/// The media count and folder layout of an existing backup folder; nothing when the copy's drive
/// is not mounted or the folder holds no media file. Reads only and never fails; may take long on
/// a big drive, so call it off the main thread.
std::optional<ArchiveScan> scanArchive(const VolumeInspector& volumes,
                                       const Destination& destination);

/// The case name ("byMonth", "byDay", "byCamera", "other").
const char* toString(ArchiveScan::Layout layout);

/// {"files": n, "layout": "byMonth"}.
json::Value toJson(const ArchiveScan& scan);
/// Both keys required; an unknown layout is data corrupted. Throws json::DecodeError.
ArchiveScan archiveScanFromJson(const json::Value& value, const json::Path& path = {});

}  // namespace vessik
