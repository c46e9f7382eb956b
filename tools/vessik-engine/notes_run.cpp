// vessik-engine notes DIR [--brain URL]: a whole library-notes pass over a folder, with the capture
// dates, places and camera makes the app reads, then its notes folder. Progress goes to standard
// error ("done/total name"); standard output gets one summary line
// {"folder","looked","reused","notes","shoots","worded"}, or a stream error and status 1. A day
// keeps its stored summary while the day is unchanged; every other day gets the assistant's words:
// the local model server's at URL when it answers and its words pass the guard, else the rules'.
// SIGINT and SIGTERM stop the pass, a wait for another writer of the notes folder included: what
// was looked at is still written when the folder is free, and the tool exits with status 1.

#include <cstdio>

#include "assistant/day_summaries.hpp"
#include "assistant/local_server_brain.hpp"
#include "engine/backup/records/run_control.hpp"
#include "engine/core/json.hpp"
#include "engine/core/lock_wait.hpp"
#include "engine/devices/media_capture_dates.hpp"
#include "engine/media/local_recogniser.hpp"
#include "engine/notes/library_notes.hpp"
#include "engine/notes/library_notes_run.hpp"
#include "engine/notes/notes_folder.hpp"
#include "tools/vessik-engine/command.hpp"
#include "tools/vessik-engine/options.hpp"
#include "tools/vessik-engine/request_options.hpp"
#include "tools/vessik-engine/stop_on_signals.hpp"

namespace vessik::tool {

namespace {

int runNotes(const Args& args) {
  auto options = Options::parse(args, {"drive", "save-every", "brain"});
  if (!options || options->positional().size() != 1) return usageError("notes");
  const std::filesystem::path root = absoluteArgument(options->positional()[0]);
  auto control = std::make_shared<RunControl>();
  // Before any thread starts, so that every one of them leaves the signals to the watcher.
  const StopOnSignals signals(control);
  // Its waits for another writer of the notes folder end at its stop.
  const ListeningToLockWaits listening(*control);
  media::LocalRecogniser recogniser;
  MediaCaptureDates dates;
  LibraryNotes::BuildOptions build;
  build.recogniser = &recogniser;
  build.dates = &dates;
  build.saveEvery = std::stoi(options->valueOr("save-every", "40"));
  build.control = control.get();
  build.progress = [](const LibraryNotes::Progress& p) {
    std::fprintf(stderr, "%d/%d %s\n", p.done, p.total, p.name.c_str());
  };
  const auto outcome = LibraryNotes::build(root, build);
  const auto shoots = LibraryNotes::shoots(outcome.notes);
  std::shared_ptr<agent::AgentBrain> brain;
  if (auto url = options->value("brain")) brain = std::make_shared<agent::OllamaBrain>(*url);
  const agent::VessikAgent assistant(std::move(brain));
  const auto days = agent::summarizeDays(assistant, shoots, LibraryNotes::readSummaries(root));
  try {
    const auto folder = LibraryNotes::writeNotesFolder(
        root, outcome.notes, days.summaries, options->valueOr("drive", root.filename().string()),
        Date::now(), outcome.heldRoot.get());
    json::Value out = json::Value::object();
    out["folder"] = folder.string();
    out["looked"] = outcome.looked;
    out["reused"] = outcome.reused;
    out["notes"] = outcome.notes.size();
    out["shoots"] = shoots.size();
    out["worded"] = days.worded;
    std::printf("%s\n", json::writeLine(out).c_str());
    return signals.caught() ? 1 : 0;
  } catch (const LibraryNotes::NotesError& error) {
    json::Value inner = json::Value::object();
    inner["code"] = error.code();
    inner["message"] = error.message();
    json::Value line = json::Value::object();
    line["streamError"] = std::move(inner);
    std::printf("%s\n", json::writeCompact(line).c_str());
  } catch (const std::exception& error) {
    printStreamError(error);
  }
  return 1;
}

const bool registeredNotes =
    registerCommand("notes", "DIR [--drive NAME] [--save-every N] [--brain URL]", runNotes);

}  // namespace

}  // namespace vessik::tool
