/*
 * Holds the JSON form of a day's Summary and builds the NotesError values, each pairing a case for
 * code with a sentence for the user.
 */
#include "engine/notes/library_notes.hpp"

#include "engine/core/beneath.hpp"
#include "engine/core/json_fields.hpp"

namespace vessik {
// Sits in vessik because a specialisation must be declared in a namespace that encloses its
// template.
template <>
inline constexpr auto json::codec<LibraryNotes::Summary> =
    json::record(json::field("hash", &LibraryNotes::Summary::hash),
                 json::field("text", &LibraryNotes::Summary::text),
                 json::field("by", &LibraryNotes::Summary::by));
}  // namespace vessik

namespace vessik::LibraryNotes {

json::Value toJson(const Summary& summary) { return json::encode(summary); }

Summary summaryFromJson(const json::Value& value, const json::Path& path) {
  return json::decode<Summary>(value, path);
}

NotesError NotesError::driveGone() {
  return NotesError(Case::driveGone, "The drive isn't there any more.");
}

NotesError NotesError::linkedFolder(const std::filesystem::path& link, std::string_view drive) {
  return NotesError(Case::linkedFolder, linkRefusal(link, drive));
}

std::string NotesError::code() const {
  switch (case_) {
    case Case::driveGone:
      return "driveGone";
    case Case::linkedFolder:
      return "linkedFolder";
  }
  // Reached only if case_ holds no named case; the switch has no default, so compilers can warn
  // when a new one is left out.
  return "driveGone";
}

}  // namespace vessik::LibraryNotes
