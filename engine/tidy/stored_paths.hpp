#pragma once
// After an in-place tidy or an undo, the folder's records that name files by path (its root
// manifest and its collections) are brought in step with where the files now are.

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/backup/store/manifest.hpp"
#include "engine/collections/footage_collection.hpp"
#include "engine/tidy/move_log.hpp"

namespace vessik::Tidy {

/// Rewrites root's "vessik-manifest.json" under the manifest's locks (this process's and every
/// other's, as a backup appending takes them, so that neither loses the other's entries): every
/// entry whose path is a key of map (old -> new relative path) takes the new path, then every entry
/// followMoves finds out of line with log's moves follows them. The same for the manifest of each
/// folder above root on root's drive (up to the top of the mount holding root, never past it), with
/// the paths taken to below that folder: a backup keeps its manifest at the top of its copy, which
/// may lie above the folder tidied. Then the paths of the collections file of notesFolder (root's
/// "Vessik Notes" when none) that are keys of map follow, and every path with nothing at it that
/// log's moves link to a path holding a file of the moved size. reached is root as reached
/// through a handle held on it (root itself when empty): the files and records are read and
/// written there. Nothing is written when nothing changes; a manifest or collections file that
/// cannot be read is left as it is. Every record is tried; then the first failure is thrown
/// (std::filesystem::filesystem_error when a manifest or the collections file cannot be read or
/// rewritten, that file's old version then staying), the others logged.
void rewritePaths(const std::filesystem::path& root, const std::map<std::string, std::string>& map,
                  const std::optional<std::filesystem::path>& notesFolder,
                  const MoveLog& log = MoveLog{}, const std::filesystem::path& reached = {});

/// Brings entries in line with the moves of log, whatever became of each run (cut short, finished,
/// undone in part): an entry whose file is not at its path with its size (below reached), and
/// whose path the log's moves link (either way, through any number of moves) to a path that holds
/// a file of that size, takes the nearest such path no other entry records; it is dropped instead
/// where another entry records the same bytes there. Entries in line are left alone. Returns
/// whether anything changed. Never fails.
bool followMoves(std::vector<ManifestEntry>& entries, const MoveLog& log,
                 const std::filesystem::path& reached);

/// The collection with every path that is a key of map replaced by its value, paths then sorted;
/// id, name, code and source kept.
FootageCollection remapCollection(const FootageCollection& collection,
                                  const std::map<std::string, std::string>& map);

}  // namespace vessik::Tidy
