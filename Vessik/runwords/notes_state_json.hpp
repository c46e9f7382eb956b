#pragma once
// A library-notes job's state in JSON, as the app tool prints it and the run window reads it.

#include "Vessik/runwords/notes_state.hpp"
#include "engine/core/json.hpp"

namespace vessik::app {

/// {"kind"} with, working: "done", "total", "phase" ("looking" | "writing"); done: "drives",
/// "folder", "files", "looked", "shoots", "byAgent"; failed: "message".
json::Value notesStateJson(const NotesState& state);
/// The same form read back; absent figures are 0. Throws std::invalid_argument for an object
/// without a known "kind".
NotesState notesStateFromJson(const json::Value& value);

}  // namespace vessik::app
