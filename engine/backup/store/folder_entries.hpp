#pragma once
// One folder's entries with their own types (links not followed), for the readers of folder
// layouts. Internal to the engine's backup folder.

#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <string_view>

namespace vessik {

enum class EntryType { folder, regularFile, other };

/// Whether a link at the folder's own path may be followed when opening it.
enum class FolderLink { follow, refuse };

/// Calls visit(name, type) for each entry of folder except "." and "..", in listing order, until
/// visit returns false. A symbolic link is `other`, whatever it leads to; an entry whose type
/// cannot be read is `other`. Returns false when the folder cannot be opened (missing, not a
/// folder, a refused link, unreadable). Never throws unless visit does.
bool forEachEntry(const std::filesystem::path& folder, FolderLink link,
                  const std::function<bool(std::string_view name, EntryType type)>& visit);

/// The item's own type (a link is `other`); nothing there is `other` too.
EntryType entryType(const std::filesystem::path& path);

/// Whether anything is at path, a dangling link included.
bool itemExists(const std::filesystem::path& path);

/// Lower-case folder extensions that make a folder one item (libraries, bundles, apps).
const std::set<std::string, std::less<>>& packageExtensions();

}  // namespace vessik
