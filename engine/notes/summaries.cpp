/*
 * Converts the map of day summaries to JSON text and back, one member for each day id.
 */
#include "engine/notes/summaries.hpp"

#include "engine/core/json_fields.hpp"
#include "engine/core/record_file.hpp"

namespace vessik::LibraryNotes {

Summaries readSummaries(const std::filesystem::path& root) {
  auto text = readRecordFile(root / folderName / "summaries.json", largestNotesFile);
  if (!text) return {};
  try {
    const json::Value value = json::parse(*text);
    // Valid JSON can also be an array or a number, which has no day ids to read.
    if (!value.is_object()) return {};
    Summaries out;
    for (auto it = value.begin(); it != value.end(); ++it) {
      // A bad entry throws here, and the entries already gathered go with it.
      out.insert_or_assign(it.key(), summaryFromJson(it.value(), {it.key()}));
    }
    return out;
  } catch (const std::exception&) {
    return {};
  }
}

std::string summariesText(const Summaries& summaries) {
  json::Value out = json::Value::object();
  for (const auto& [id, summary] : summaries) json::appendMember(out, id, toJson(summary));
  return json::writePretty(out);
}

}  // namespace vessik::LibraryNotes
