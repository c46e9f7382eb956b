#pragma once
// Saving a share file where the user chose: the copy lands under its name whole or not at all.

#include <QString>
#include <filesystem>
#include <optional>

namespace vessik::app {

enum class SharedFolder { movies, pictures };

/// The first folder of that kind the system lists; empty when it lists none.
QString sharedFolderPath(SharedFolder folder);
/// The save dialog's filter for the file's extension ("PNG image (*.png)"); empty when the
/// extension names no type (application/octet-stream).
QString saveFilterFor(const QString& fileName);

/// Copies `source` to a temporary file in `target`'s folder, syncs it and renames it over
/// `target`. On failure the temporary is removed, an old `target` is kept and the log gets
/// "Vessik: could not save <source's name>: <reason>". `target` being `source` itself copies
/// nothing. Gives the path that now holds the file, or none.
std::optional<std::filesystem::path> saveShareFile(const std::filesystem::path& source,
                                                   const std::filesystem::path& target);

}  // namespace vessik::app
