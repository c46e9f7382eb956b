// vessik-engine notes-write DIR NOTES.jsonl: writes DIR's notes folder from a list of notes (one
// note per line, as in a catalog), with the summaries already kept there, and prints
// {"folder":...,"shoots":N}. With --brain URL, the days whose stored summary no longer holds get
// their sentence from the assistant with the local model server at URL.

#include <cstdio>

#include "assistant/day_summaries.hpp"
#include "assistant/local_server_brain.hpp"
#include "engine/core/atomic_file.hpp"
#include "engine/core/json.hpp"
#include "engine/notes/catalog.hpp"
#include "engine/notes/notes_folder.hpp"
#include "tools/vessik-engine/command.hpp"
#include "tools/vessik-engine/options.hpp"

namespace vessik::tool {

namespace {

int runNotesWrite(const Args& args) {
  auto options = Options::parse(args, {"drive", "brain"});
  if (!options || options->positional().size() != 2) return usageError("notes-write");
  const std::filesystem::path root = absoluteArgument(options->positional()[0]);
  auto text = readWholeFile(options->positional()[1]);
  if (!text) {
    std::fprintf(stderr, "vessik-engine: cannot read %s\n", options->positional()[1].c_str());
    return 2;
  }
  const auto notes = LibraryNotes::notesFromCatalogText(*text);
  const auto shoots = LibraryNotes::shoots(notes);
  const std::string drive = options->valueOr("drive", root.filename().string());
  auto summaries = LibraryNotes::readSummaries(root);
  int worded = 0;
  if (auto brain = options->value("brain")) {
    const agent::VessikAgent assistant(std::make_shared<agent::OllamaBrain>(*brain));
    auto days = agent::summarizeDays(assistant, shoots, summaries);
    summaries = std::move(days.summaries);
    worded = days.worded;
  }
  const auto folder = LibraryNotes::writeNotesFolder(root, notes, summaries, drive, Date::now());
  json::Value out = json::Value::object();
  out["folder"] = folder.string();
  out["notes"] = notes.size();
  out["shoots"] = shoots.size();
  if (options->value("brain")) out["worded"] = worded;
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
    registerCommand("notes-write", "DIR NOTES.jsonl [--drive NAME] [--brain URL]", runNotesWrite);
const bool registeredRead = registerCommand("notes-read", "DIR", runNotesRead);

}  // namespace

}  // namespace vessik::tool
