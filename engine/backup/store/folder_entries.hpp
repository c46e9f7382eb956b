#pragma once
// Listing folders: one folder's entries by type, and every file beneath a folder.
// For the readers of folder layouts and cards; any thread may call these.

#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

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

/// Appends to list the relative path ("prefix/name", or "name" at the top) of every file under
/// folder, in listing order (unsorted). Names beginning with "." are left out with everything in
/// them; links are followed, dangling links left out, and a link back to a folder already on the
/// current path is not entered again. Names are kept as the bytes the system gives, valid UTF-8 or
/// not. Never fails: a folder that cannot be listed adds nothing.
void collectRelativePaths(const std::filesystem::path& folder, const std::string& prefix,
                          std::vector<std::string>& list);

/// The number of non-folder entries at every depth under folder, hidden ones included. Links are
/// not descended; a link counts when it leads to something that is not a folder. 0 when the folder
/// cannot be listed; unreadable sub-folders add nothing.
int countRegularFiles(const std::filesystem::path& folder);

}  // namespace vessik
