#pragma once
// Listing a drive for the mirror (and for the backup engine's drive listing): names and
// attributes only, never file contents.

#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/backup/store/folder_entries.hpp"
#include "engine/mirror/mirror_file.hpp"

namespace vessik {

/// A drive's files (path relative to root, size; never a hash) and the folders taken whole, both
/// depth first in plain string order, as the drive walk finds them.
struct DriveListing {
  std::vector<MirrorFile> files;
  std::vector<MirrorSkip> skips;
};
/// The walk of a whole drive from its root. Never fails: what cannot be read is left out.
DriveListing listDrive(const std::filesystem::path& root);

/// Appends the files under folder to files and the folders taken whole to skips, depth first in
/// plain string order. relative is folder's path relative to the drive's root ("" at the root).
/// Leaves out hidden names, "Vessik Notes" at the top, "vessik-manifest.json", a tidy's move log
/// "vessik-moves.json", unfinished ".vessik-partial" copies and empty files. Names that are not valid UTF-8 are skipped and logged;
/// a symbolic link that leads outside the walked drive is skipped and logged; a folder already on
/// the walk's way down is not entered again. Never fails: a folder that cannot be read adds
/// nothing.
void walkDrive(const std::filesystem::path& folder, const std::string& relative,
               std::vector<MirrorSkip>& skips, std::vector<MirrorFile>& files);

/// True when the folder is taken whole: a package by its extension (any letter case), or a system
/// or recycle folder directly on a drive (its parent has fewer than 4 path components or is the
/// root of a mounted file system).
bool isLeftAlone(const std::filesystem::path& folder, std::string_view name);

/// The system and recycle folder names taken whole at the top of a drive (exact letter case).
const std::set<std::string, std::less<>>& leftAloneFolders();

}  // namespace vessik
