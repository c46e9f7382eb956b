/*
 * Turns a notes job's state into a JSON object and back. The writer stores the kind and just the
 * fields that kind uses. The reader picks a NotesState factory by the kind, so fields that kind
 * doesn't carry go back to their defaults. It is lenient about fields and strict about the kind: a
 * field that is absent or of the wrong type falls back, while an unknown kind throws. Each kind's
 * name is spelled out in both functions, so a new or renamed kind has to be changed in both.
 */
#include "Vessik/runwords/notes_state_json.hpp"

#include <stdexcept>

namespace vessik::app {

json::Value notesStateJson(const NotesState& state) {
  json::Value out = json::Value::object();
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

namespace {

// A figure stored as text counts as absent: "total": "10" reads as 0, not 10.
int number(const json::Value& value, const char* key) {
  const auto found = value.find(key);
  return found != value.end() && found->is_number() ? found->get<int>() : 0;
}

std::string textField(const json::Value& value, const char* key) {
  const auto found = value.find(key);
  return found != value.end() && found->is_string() ? found->get<std::string>() : std::string();
}

}  // namespace

NotesState notesStateFromJson(const json::Value& value) {
  // A value that isn't an object gets no kind, so it passes every branch below and reaches the
  // throw at the end.
  const std::string kind = value.is_object() ? textField(value, "kind") : std::string();
  if (kind == "working")
    return NotesState::working(number(value, "done"), number(value, "total"),
                               textField(value, "phase") == "writing" ? NotesState::Phase::writing
                                                                      : NotesState::Phase::looking);
  if (kind == "done") {
    NotesDone done;
    // Entries that aren't strings are skipped: ["A", 3, "B"] reads as A and B.
    if (const auto drives = value.find("drives"); drives != value.end() && drives->is_array())
      for (const auto& drive : *drives)
        if (drive.is_string()) done.drives.push_back(drive.get<std::string>());
    done.folder = textField(value, "folder");
    done.files = number(value, "files");
    done.looked = number(value, "looked");
    done.shoots = number(value, "shoots");
    done.byAgent = number(value, "byAgent");
    return NotesState::finished(std::move(done));
  }
  if (kind == "failed") return NotesState::failed(textField(value, "message"));
  if (kind == "idle") return NotesState::idle();
  if (kind == "queued") return NotesState::queued();
  throw std::invalid_argument("a notes state takes a kind: working, done, failed, idle or queued");
}

}  // namespace vessik::app
