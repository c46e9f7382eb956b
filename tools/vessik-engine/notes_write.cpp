// vessik-engine notes-write DIR NOTES.jsonl: writes DIR's notes folder from a list of notes (one
// note per line, as in a catalog), with the summaries already kept there, and prints
// {"folder":...,"shoots":N}.

#include <cstdio>

#include "engine/core/atomic_file.hpp"
#include "engine/core/json.hpp"
#include "engine/notes/catalog.hpp"
#include "engine/notes/notes_folder.hpp"
#include "tools/vessik-engine/command.hpp"
#include "tools/vessik-engine/options.hpp"

namespace vessik::tool {

namespace {

int runNotesWrite(const Args& args) {
  auto options = Options::parse(args, {"drive"});
  if (!options || options->positional().size() != 2) return usageError("notes-write");
  const std::filesystem::path root = options->positional()[0];
  auto text = readWholeFile(options->positional()[1]);
  if (!text) {
    std::fprintf(stderr, "vessik-engine: cannot read %s\n", options->positional()[1].c_str());
    return 2;
  }
  const auto notes = LibraryNotes::notesFromCatalogText(*text);
  const auto shoots = LibraryNotes::shoots(notes);
  const std::string drive = options->valueOr("drive", root.filename().string());
  const auto folder = LibraryNotes::writeNotesFolder(root, notes, LibraryNotes::readSummaries(root),
                                                     drive, Date::now());
  json::Value out = json::Value::object();
  out["folder"] = folder.string();
  out["notes"] = notes.size();
  out["shoots"] = shoots.size();
  std::printf("%s\n", json::writeLine(out).c_str());
  return 0;
}

int runNotesRead(const Args& args) {
  if (args.size() != 1) return usageError("notes-read");
  for (const auto& note : LibraryNotes::readCatalog(args[0])) {
    std::printf("%s\n", json::writeLine(toJson(note)).c_str());
  }
  return 0;
}

const bool registeredWrite =
    registerCommand("notes-write", "DIR NOTES.jsonl [--drive NAME]", runNotesWrite);
const bool registeredRead = registerCommand("notes-read", "DIR", runNotesRead);

}  // namespace

}  // namespace vessik::tool
