/*
 * Turns a command's first argument and its --notes option into a folder root with the notes
 * already read, and gives failures a single JSON form. The root is checked before the notes are
 * read, so a folder that is gone surfaces as a NotesError which the command catches and passes on
 * to the printing function.
 */
#include "tools/vessik-engine/collections_options.hpp"

#include <cstdio>

#include "engine/core/json.hpp"
#include "engine/core/text.hpp"
#include "engine/notes/catalog.hpp"
#include "engine/notes/library_notes.hpp"

namespace vessik::tool {

NotedFolder notedFolder(const Options& options) {
  NotedFolder out;
  out.root = std::filesystem::absolute(options.positional().at(0)).lexically_normal();
  std::error_code error;
  // The error_code overload answers false instead of throwing, so a path that cannot be examined
  // also ends as driveGone and not as a filesystem_error, which a handler for NotesError alone
  // would not catch.
  if (!std::filesystem::is_directory(out.root, error)) throw LibraryNotes::NotesError::driveGone();
  if (auto notes = options.value("notes")) out.notesFolder = std::filesystem::absolute(*notes);
  out.notes = LibraryNotes::readCatalog(out.root, out.notesFolder);
  return out;
}

void printCollectionsError(const std::string& code, const std::string& message) {
  json::Value inner = json::Value::object();
  inner["code"] = code;
  inner["message"] = replacingInvalidUtf8(message);
  json::Value line = json::Value::object();
  line["streamError"] = std::move(inner);
  std::printf("%s\n", json::writeCompact(line).c_str());
  std::fflush(stdout);
}

}  // namespace vessik::tool
