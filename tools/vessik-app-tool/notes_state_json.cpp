/*
 * Writes a notes job's state as one JSON object, choosing by kind which of the state's fields go
 * along; idle and queued carry nothing but their kind.
 */
#include "notes_state_json.hpp"

namespace vessik::app {

json::Value notesStateJson(const NotesState& state) {
  json::Value out = json::Value::object();
  // There is no default case, so a new kind needs its own case here: without one the object comes
  // back empty, lacking even "kind".
  switch (state.kind) {
    case NotesState::Kind::working:
      out["kind"] = "working";
      out["done"] = state.done;
      out["total"] = state.total;
      out["phase"] = state.phase == NotesState::Phase::looking ? "looking" : "writing";
      break;
    case NotesState::Kind::done: {
      out["kind"] = "done";
      json::Value drives = json::Value::array();
      for (const auto& drive : state.result.drives) drives.push_back(drive);
      out["drives"] = drives;
      out["folder"] = state.result.folder.string();
      out["files"] = state.result.files;
      out["looked"] = state.result.looked;
      out["shoots"] = state.result.shoots;
      out["byAgent"] = state.result.byAgent;
      break;
    }
    case NotesState::Kind::failed:
      out["kind"] = "failed";
      out["message"] = state.message;
      break;
    case NotesState::Kind::idle:
      out["kind"] = "idle";
      break;
    case NotesState::Kind::queued:
      out["kind"] = "queued";
      break;
  }
  return out;
}

}  // namespace vessik::app
