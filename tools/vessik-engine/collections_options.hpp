#pragma once
// What the collections commands share: a folder's notes and collections, and the error line that
// ends their output.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "engine/collections/shoot_collections.hpp"
#include "engine/notes/file_note.hpp"
#include "tools/vessik-engine/options.hpp"

namespace vessik::tool {

/// A folder with its library notes (from --notes FOLDER, else its own "Vessik Notes").
struct NotedFolder {
  std::filesystem::path root;
  std::optional<std::filesystem::path> notesFolder;
  std::vector<FileNote> notes;
};

/// The folder named by the first positional argument, made absolute, and its notes. Throws
/// LibraryNotes::NotesError::driveGone when it is not a folder.
NotedFolder notedFolder(const Options& options);

/// {"streamError":{"code":"...","message":"..."}} on standard output, flushed.
void printCollectionsError(const std::string& code, const std::string& message);

}  // namespace vessik::tool
