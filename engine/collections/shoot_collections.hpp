#pragma once
// A sorted folder's collections: the records, the queries the sorting screens and the library ask,
// the edits (rename, suggested name, merge, remove) and the collections file
// "Vessik Notes/collections.json", which maps a folder key to that folder's collections.

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/backup/sources/volume_inspector.hpp"
#include "engine/collections/footage_collection.hpp"
#include "engine/core/anchored_folder.hpp"
#include "engine/core/dates.hpp"
#include "engine/core/json_fields.hpp"

namespace vessik {

struct FileNote;

struct ShootCollections {
  std::string folder;  // the key in the collections file; "" for a folder sorted as a whole
  std::vector<FootageCollection> collections;  // display order
  Date made;                                   // when the collections were built

  /// The folder's collections guessed from its notes at `now`, keeping the user's names of an
  /// earlier sort (previous) for ids the guess makes again. Never fails.
  static ShootCollections build(const std::optional<ShootCollections>& previous, std::string folder,
                                const std::vector<FileNote>& notes, Date now = Date::now());

  /// The first collection with the id, or none.
  std::optional<FootageCollection> collection(std::string_view id) const;
  /// Every path of every collection, each once, in plain string order.
  std::vector<std::string> allPaths() const;
  /// The collections, in order, that hold the path.
  std::vector<FootageCollection> collectionsContaining(std::string_view path) const;
  /// The first collection with at least 60 paths and at least 0.8 of all distinct paths, or none.
  std::optional<FootageCollection> mainCollection() const;

  /// Gives a collection the user's name (trimmed) and a fresh unique code, source user. False,
  /// changing nothing, for a blank name or an unknown id.
  bool rename(std::string_view id, std::string_view name);
  /// Puts a suggested name on a collection the user has not named, with a fresh unique code made
  /// from the name's part before ", "; source guess. False for an unknown or user-named id.
  bool applySuggestedName(std::string_view id, std::string_view name);
  /// Moves the source collection's paths into the target and removes the source. False when the
  /// ids are equal, the source is "other", or either id is unknown.
  bool merge(std::string_view sourceId, std::string_view targetId);
  /// Removes a collection; its paths that no other collection holds go to "other" (made when
  /// missing). False for "other" itself or an unknown id.
  bool remove(std::string_view id);

  /// The collections file of root: in notesFolder, root/"Vessik Notes" by default.
  static std::filesystem::path fileURL(
      const std::filesystem::path& root,
      const std::optional<std::filesystem::path>& notesFolder = {});

  /// Every folder's collections in the file, by folder key; empty when the file is missing or
  /// cannot be read or decoded. Never fails. notesFolder defaults to root/"Vessik Notes".
  static std::map<std::string, ShootCollections> load(
      const std::filesystem::path& root,
      const std::optional<std::filesystem::path>& notesFolder = {});
  /// Stores value under its folder key, keeping the file's other members, through held (root held
  /// open) when given; without it, root is held here and then checked to be on its mounted drive
  /// (by volumes; null: the system's mount table). Throws LibraryNotes::NotesError::driveGone when
  /// nothing exists at root, root is not on its drive once held, or, with held, root no longer
  /// leads to it (nothing written), LibraryNotes::NotesError::linkedFolder when the notes folder or
  /// one on its way is a link (nothing written there), and the file system's error when the folder
  /// or file cannot be written (the old file stays whole). A file that exists but cannot be read is
  /// first set aside as "collections.json.unreadable-<yyyyMMdd-HHmmss>"; when that fails the save
  /// is refused with the file system's error, so the file is never overwritten.
  static void save(const ShootCollections& value, const std::filesystem::path& root,
                   const std::optional<std::filesystem::path>& notesFolder = {},
                   const AnchoredFolder* held = nullptr, const VolumeInspector* volumes = nullptr);
  /// Changes the file's members in place under the same writer lock as save, held from the read
  /// to the rename: change gets every folder's collections by folder key and returns whether it
  /// changed any; only then is the file written. Returns whether it was written: false, with
  /// change not called and nothing written, when the file is missing or cannot be read or decoded.
  /// Holds and checks root as save does (the same driveGone), and throws the file system's error
  /// when the lock cannot be taken or the file cannot be written (the old file stays whole).
  static bool update(const std::filesystem::path& root,
                     const std::optional<std::filesystem::path>& notesFolder,
                     const std::function<bool(std::map<std::string, ShootCollections>&)>& change,
                     const AnchoredFolder* held = nullptr,
                     const VolumeInspector* volumes = nullptr);

  bool operator==(const ShootCollections&) const = default;
};

/// {"collections", "folder", "made"}, every key required; made as ISO 8601 in whole seconds.
template <>
inline constexpr auto json::codec<ShootCollections> = json::record(
    json::field("collections", &ShootCollections::collections),
    json::field("folder", &ShootCollections::folder),
    json::field("made", &ShootCollections::made, json::dateAs(json::DateStyle::iso8601)));

namespace Collections {

/// The parent folder holding the most of the paths (the smaller folder in plain string order on a
/// tie); "" for an empty list or when the root wins.
std::string busiestFolder(const std::vector<std::string>& paths);

}  // namespace Collections

}  // namespace vessik
