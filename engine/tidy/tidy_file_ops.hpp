#pragma once
// The file-level steps a tidy is made of: telling a camera card, copying one file with
// verification, moving one file inside a folder (letter-case renames included) without ever
// replacing anything, removing folders a tidy left empty, and telling whether an existing file
// already holds a file's bytes. Paths given as text are relative to a root, "/" between components.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/backup/records/run_control.hpp"
#include "engine/core/anchored_folder.hpp"
#include "engine/core/mount_roots.hpp"
#include "engine/tidy/tidy_scan_records.hpp"

namespace vessik::Tidy {

/// True when the volume holding folder is a camera card: the mount point that holds folder (not
/// the system's root) has an item named "DCIM" directly in it. Any folder on a card counts, not
/// only its top. mounts supplies the mount table. Never fails.
bool isCameraCard(const std::filesystem::path& folder, const MountRoots& mounts);
/// The mount point of the camera card that holds folder (as isCameraCard tells), else nullopt.
std::optional<std::filesystem::path> cameraCardHolding(const std::filesystem::path& folder,
                                                       const MountRoots& mounts);

/// Removes the partial files at destination's names ("<destination>.vessik-partial" and its
/// numbered forms) whose writer is gone: a live tidy holds a lock on its own. A run's or a
/// carry's live partial holds none; should one stand at a name a tidy plans, it goes too, and that
/// job's check that its partial is still its own fails that one file: it records nothing it did
/// not verify. Never fails.
void removeDeadPartials(const std::filesystem::path& destination);

/// Copies source to destination through a new partial file ("<destination>.vessik-partial", or a
/// later attempt's name of partialPathFor while another job's file holds one, which is left as it
/// is): streamed in 8 MiB chunks and hashed on the way, given the source's modification time,
/// synced, read back past the cache and compared, up to 3 attempts; then moved to destination,
/// which must not exist (it is never replaced). Returns the digest (64 lower-case hex characters).
/// Throws TidyError::stopped() for a stop seen between chunks, EngineError::stopped() for one seen
/// in the read-back, std::system_error(EIO) when no attempt matched, and the system's error for
/// anything else, LinkOnTheWay when a folder on the way below the held root destination is
/// reached through is a link. No partial file of its own remains after a throw.
std::string copyVerified(const std::filesystem::path& source,
                         const std::filesystem::path& destination, const RunControl& control);

/// Moves root/from to root/to when root/from is there with size bytes. Returns nullopt when the
/// file is in place (moved, or already at `to` while `from` is gone), else the reason it was not
/// moved: "not there any more", "a different file took the name <name>", "changed since the plan",
/// "changed while moving", or "not inside the folder" for a path that is absolute or climbs out
/// with "..", or linkRefusal's words (place: the folder's name; "" takes root's) when a part of
/// either path below root is a link: nothing is taken from, nor put, nor a folder made, elsewhere.
/// Never replaces a file: `to` counts as taken unless it is the very file at `from` (a case-only
/// rename on a volume that ignores case). A case-only rename goes through a ".vessik-hop-<UUID>"
/// name in the same folder and is put back when its second step fails. Throws
/// std::filesystem::filesystem_error when a folder cannot be made or a rename fails.
std::optional<std::string> moveFile(const std::filesystem::path& root, std::string_view from,
                                    std::string_view to, std::int64_t size,
                                    std::string_view place = {});

/// Makes rel's folders beneath root (a held folder's handle path, or a folder) with no link
/// followed (engine/core/beneath). Throws LinkOnTheWay for a link on the way (its path below
/// root), std::filesystem::filesystem_error otherwise.
void makeFoldersBelow(const std::filesystem::path& root, std::string_view rel);

/// Removes folder when it holds nothing but a ".DS_Store" (which goes with it). Never fails.
bool removeIfEmpty(const std::filesystem::path& folder);

/// Tries the parent folders of paths (below scope, never scope or the root itself), deeper first,
/// and removes those left empty. Returns the removed ones, ascending.
std::vector<std::string> removeEmptyFolders(const std::filesystem::path& root,
                                            const std::vector<std::string>& paths,
                                            std::string_view scope);

/// True when existing is the file root/file.rel itself or holds the same bytes (SHA-256; the
/// file's recorded digest is used when it has one). A file that cannot be read gives false.
bool sameContent(const std::filesystem::path& existing, const TidyFile& file,
                 const std::filesystem::path& root);
/// The SHA-256 of existing when it holds the same bytes as root/file.rel (hashed as sameContent
/// does, the file itself included); nullopt otherwise or when either cannot be read.
std::optional<std::string> sameContentDigest(const std::filesystem::path& existing,
                                             const TidyFile& file,
                                             const std::filesystem::path& root);

/// The folders that lie in scope: all for an empty scope, else scope and those below it.
std::set<std::string> foldersInScope(const std::set<std::string>& folders, std::string_view scope);

/// path as reached through held when it lies below held's folder; none for none.
std::optional<std::filesystem::path> throughHeld(const AnchoredFolder& held,
                                                 const std::optional<std::filesystem::path>& path);

/// Removes the item at path; every error is ignored.
void removeQuietly(const std::filesystem::path& path);

/// More components first, equal depth in plain text order.
bool deeperFirst(std::string_view a, std::string_view b);

}  // namespace vessik::Tidy
