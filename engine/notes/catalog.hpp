#pragma once
// The catalog "Vessik Notes/catalog.jsonl": one note per line, the memory between notes runs.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/backup/sources/volume_inspector.hpp"
#include "engine/core/anchored_folder.hpp"
#include "engine/notes/file_note.hpp"

namespace vessik::LibraryNotes {

/// notesFolder when given, else root/"Vessik Notes".
std::filesystem::path notesFolderFor(const std::filesystem::path& root,
                                     const std::optional<std::filesystem::path>& notesFolder);

/// The catalog's text: notes sorted by path in plain string order (stable), one compact line each
/// with sorted keys and plain slashes, every line ending in a line feed (an empty list gives "\n").
/// Throws json::JsonError for a note that cannot be encoded.
std::string catalogText(const std::vector<FileNote>& notes);
/// The same for notes held elsewhere, none of them copied.
std::string catalogTextOf(const std::vector<const FileNote*>& notes);

/// The notes of a catalog's text in line order. Lines that are not a valid note, and notes whose
/// path could leave the root (absolute, or with an empty, "." or ".." component), are skipped.
std::vector<FileNote> notesFromCatalogText(std::string_view text);

/// The catalog's notes in file order. Never fails: a missing, unreadable or non-UTF-8 catalog
/// gives no notes.
std::vector<FileNote> readCatalog(const std::filesystem::path& root,
                                  const std::optional<std::filesystem::path>& notesFolder = {});

/// root held open, for the writes of work that begins now; null when root is not a folder that
/// can be opened. Never fails.
std::shared_ptr<const AnchoredFolder> holdRoot(const std::filesystem::path& root);

/// root held open, then checked to be the drive mounted there (holdDrive), for work that writes
/// onto it. A root that cannot be held, or that is not its drive once held (a mount point the
/// drive has left), gives a folder holding nothing, which every checked write refuses with
/// NotesError::driveGone. Never null; never fails.
std::shared_ptr<const AnchoredFolder> holdDriveRoot(const std::filesystem::path& root,
                                                    const VolumeInspector& volumes);

/// Throws NotesError::driveGone when nothing exists at root, or when held (root held open when the
/// work began) is given and root no longer leads to it: a mount point outlives its drive, and
/// notes must never land on the system disk beneath it.
void checkDriveThere(const std::filesystem::path& root, const AnchoredFolder* held);

/// The notes folder held open for writes: beneath root's handle (held, or root opened here) with
/// no link followed on the way or as the folder itself, its missing folders made first when make
/// is set; a notes folder given outside root by its path. Throws NotesError::linkedFolder for a
/// link met, NotesError::driveGone as checkDriveThere, std::filesystem::filesystem_error when the
/// folder is missing (without make) or cannot be made.
AnchoredFolder holdNotesFolder(const std::filesystem::path& root,
                               const std::optional<std::filesystem::path>& notesFolder,
                               const AnchoredFolder* held, bool make);

/// Removes from the notes folder (and its "shoots") the temporaries that writes of its files left
/// when their process died before the rename; a live writer's temporary is locked and stays, and
/// no other file is touched. Through held when given; nothing when held no longer leads to root's
/// drive. Never fails.
void removeDeadTemporaries(const std::filesystem::path& root,
                           const std::optional<std::filesystem::path>& notesFolder = {},
                           const AnchoredFolder* held = nullptr);

/// Writes the catalog atomically, through held when given (a notes folder below root is then
/// reached on root's own drive, whatever now lies at its path), never through a link
/// (holdNotesFolder). Throws NotesError::driveGone when checkDriveThere does and
/// NotesError::linkedFolder (nothing is written), std::filesystem::filesystem_error when the folder
/// cannot be made or the file written, json::JsonError when a note cannot be encoded; the old
/// catalog then stays whole.
void writeCatalog(const std::filesystem::path& root, const std::vector<FileNote>& notes,
                  const std::optional<std::filesystem::path>& notesFolder = {},
                  const AnchoredFolder* held = nullptr);
/// The same for notes held elsewhere, none of them copied.
void writeCatalogOf(const std::filesystem::path& root, const std::vector<const FileNote*>& notes,
                    const std::optional<std::filesystem::path>& notesFolder = {},
                    const AnchoredFolder* held = nullptr);

}  // namespace vessik::LibraryNotes
