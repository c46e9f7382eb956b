// vessik-engine collections DIR [--notes FOLDER]: the collections guessed from a folder's library
// notes, as one JSON line ({"collections":[...],"folder":"","made":"..."}). A folder that is not
// there ends with a streamError line and exit status 1.

#include <cstdio>

#include "engine/core/json.hpp"
#include "engine/notes/library_notes.hpp"
#include "tools/vessik-engine/collections_options.hpp"
#include "tools/vessik-engine/command.hpp"

namespace vessik::tool {

namespace {

int runCollections(const Args& args) {
  auto options = Options::parse(args, {"notes"});
  if (!options || options->positional().size() != 1) return usageError("collections");
  try {
    const NotedFolder folder = notedFolder(*options);
    const auto value = ShootCollections::build(std::nullopt, "", folder.notes);
    std::printf("%s\n", json::writeLine(json::encode(value)).c_str());
  } catch (const LibraryNotes::NotesError& error) {
    printCollectionsError(error.code(), error.message());
    return 1;
  }
  return 0;
}

const bool registeredCollections =
    registerCommand("collections", "DIR [--notes FOLDER]", runCollections);

}  // namespace

}  // namespace vessik::tool
