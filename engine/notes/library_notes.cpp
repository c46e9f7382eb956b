#include "engine/notes/library_notes.hpp"

namespace vessik::LibraryNotes {

json::Value toJson(const Summary& summary) {
  json::Value out = json::Value::object();
  out["hash"] = summary.hash;
  out["text"] = summary.text;
  out["by"] = summary.by;
  return out;
}

Summary summaryFromJson(const json::Value& value, const json::Path& path) {
  json::Object object(value, path);
  return Summary{object.string("hash"), object.string("text"), object.string("by")};
}

NotesError NotesError::driveGone() {
  return NotesError(Case::driveGone, "The drive isn't there any more.");
}

std::string NotesError::code() const {
  switch (case_) {
    case Case::driveGone:
      return "driveGone";
  }
  return "driveGone";
}

}  // namespace vessik::LibraryNotes
