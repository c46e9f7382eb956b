#pragma once
// A library-notes job's state as the app tool prints it.

#include "Vessik/runwords/notes_state.hpp"
#include "engine/core/json.hpp"

namespace vessik::app {

/// {"kind"} with, working: "done", "total", "phase" ("looking" | "writing"); done: "drives",
/// "folder", "files", "looked", "shoots", "byAgent"; failed: "message".
json::Value notesStateJson(const NotesState& state);

}  // namespace vessik::app
