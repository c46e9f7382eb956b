#pragma once
// The library-notes queue's words: its status line, its notification and its sentences.

#include <optional>
#include <string>
#include <vector>

#include "Vessik/runwords/notes_state.hpp"

namespace vessik::app {

/// One job of the queue as its line reads it: the copies' labels and the job's state.
struct NotesQueueEntry {
  std::vector<std::string> labels;
  NotesState state;
};

/// "Writing library notes on A · 3 of 10 · 1 more waiting", "Describing each day on A and B · 1
/// of 4", "Library notes on A are next"; none for an empty queue or a shown job that is neither
/// queued nor working. The shown job is the first working one, else the first.
std::optional<std::string> notesStatusLine(const std::vector<NotesQueueEntry>& jobs);

inline constexpr const char* notesReadyTitle = "Library notes are ready";
/// "Saved on A and B: 204 files in 1 day."
std::string notesReadyBody(const NotesDone& done);

/// "<label> isn't plugged in. Plug it back in and run the notes again; what's done is saved."
std::string notesUnpluggedSentence(const std::string& label);
/// "I couldn't write the notes on <label>: <description> What's done is saved."; a full stop
/// ends the description when it has none.
std::string notesWriteFailure(const std::string& label, std::string description);
/// "library notes (<day>): <reason>; <reason>", for the log, which adds the one "Vessik: ".
std::string notesRejectionLog(const std::string& day, const std::vector<std::string>& reasons);

}  // namespace vessik::app
