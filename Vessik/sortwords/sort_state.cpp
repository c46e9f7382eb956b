/*
 * Writes a folder sort's state to JSON, reads it back, and words it for display. toJson and
 * sortStateFromJson are two halves of one format, so a case name or key changed in one must change
 * in the other. statusLine turns the same kind and counts into a sentence, and the remaining text
 * functions build fixed sentences around a name, count or reason. The one thing kept between calls
 * is the compiled pattern in renameSuffix.
 */
#include "Vessik/sortwords/sort_state.hpp"

#include "Vessik/runwords/text_helpers.hpp"
#include "engine/core/locale_text.hpp"
#include "engine/core/regex.hpp"
#include "engine/core/text.hpp"

namespace vessik::app {

namespace {

// Starts from an empty object, so no members gives {} rather than null. A key given twice would
// keep its last value.
json::Value payload(std::initializer_list<std::pair<const char*, json::Value>> members) {
  json::Value out = json::Value::object();
  for (const auto& [key, value] : members) out[key] = value;
  return out;
}

json::Value oneCase(const char* name, json::Value body) {
  json::Value out = json::Value::object();
  out[name] = std::move(body);
  return out;
}

std::string number(int value) { return groupedInteger(value); }

}  // namespace

json::Value toJson(const SortState& state) {
  switch (state.kind) {
    case SortState::Kind::looking:
      return oneCase("looking", payload({{"done", state.done}, {"total", state.total}}));
    case SortState::Kind::naming:
      return oneCase("naming", payload({{"done", state.done}, {"total", state.total}}));
    case SortState::Kind::stopped:
      // A stopped sort writes done under "looked", and the reader picks the same key: stopped(1,
      // 4) becomes {"stopped":{"looked":1,"total":4}}.
      return oneCase("stopped", payload({{"looked", state.done}, {"total", state.total}}));
    case SortState::Kind::failed:
      return oneCase("failed", payload({{"_0", state.message}}));
    case SortState::Kind::idle:
      return "idle";
    case SortState::Kind::finding:
      return "finding";
    case SortState::Kind::planning:
      return "planning";
  }
  return "idle";
}

SortState sortStateFromJson(const json::Value& value) {
  // Just the three kinds without data may be bare strings. Another string, even "looking", drops
  // through to the throw at the end.
  if (value.is_string()) {
    const std::string name = value.get<std::string>();
    if (name == "idle") return SortState::idle();
    if (name == "finding") return SortState::finding();
    if (name == "planning") return SortState::planning();
  } else if (value.is_object() && value.size() == 1) {
    const std::string name = value.begin().key();
    const json::Value& body = value.begin().value();
    const json::Path path = {name};
    if (name == "failed") return SortState::failed(json::asString(body.at("_0"), path));
    const char* first = name == "stopped" ? "looked" : "done";
    if (name == "looking" || name == "naming" || name == "stopped") {
      // Tested before the reads below, so a missing count is reported as keyNotFound under the
      // case's name. Extra keys in the body are ignored.
      if (!body.is_object() || !body.contains(first) || !body.contains("total"))
        throw json::DecodeError(json::DecodeError::Kind::keyNotFound, path, "No value for " + name);
      const int done = json::asInt(body.at(first), path);
      const int total = json::asInt(body.at("total"), path);
      if (name == "looking") return SortState::looking(done, total);
      if (name == "naming") return SortState::naming(done, total);
      return SortState::stopped(done, total);
    }
  }
  // Reached by unknown names, by objects with no member or several, and by other JSON types.
  throw json::DecodeError(json::DecodeError::Kind::dataCorrupted, {}, "Not a sort state");
}

json::Value toJson(const SplitQuestion& question) {
  return payload({{"files", question.files},
                  {"id", question.id},
                  {"months", question.months},
                  {"name", question.name},
                  {"years", question.years}});
}

std::optional<std::string> statusLine(const SortState& state, std::string_view name,
                                      bool stopping) {
  const std::string folder(name);
  // Comes before the switch, so stopping gives this line whatever the kind, even idle or failed.
  if (stopping) return "Stopping " + folder + " · grouping what Vessik looked at";
  switch (state.kind) {
    case SortState::Kind::finding:
      return "Sorting " + folder + " · finding photos and clips";
    case SortState::Kind::looking:
      // Once done reaches total the line moves on to grouping: 3 of 4 shows the count, while 4 of
      // 4 and 0 of 0 both give "grouping".
      if (state.done < state.total)
        return "Sorting " + folder + " · " + number(state.done) + " of " + number(state.total);
      return "Sorting " + folder + " · grouping";
    case SortState::Kind::naming:
      return "Sorting " + folder + " · naming " + number(state.done) + " of " + number(state.total);
    case SortState::Kind::planning:
      return folder + " is ready to sort · See the plan";
    case SortState::Kind::stopped:
      if (state.done != 0)
        return "Stopped sorting " + folder + " at " + number(state.done) + " of " +
               number(state.total) + ". Sort it again to carry on.";
      return "Stopped before Vessik looked inside " + folder + ". Nothing was saved.";
    case SortState::Kind::idle:
    case SortState::Kind::failed:
      return std::nullopt;
  }
  return std::nullopt;
}

std::string nothingToSortSentence(std::string_view name) {
  return "There are no photos or clips in " + std::string(name) + ".";
}

std::string onlyInCloudSentence(int inCloud, std::string_view name) {
  return "The " + number(inCloud) + " photos and clips in " + std::string(name) +
         " are only in iCloud. Download them in the file manager first, and Vessik will sort "
         "them.";
}

std::string folderGoneSentence(std::string_view name) {
  return std::string(name) +
         " isn't there any more. Plug it back in and sort it again; what's done is saved.";
}

std::string saveProblemSentence(std::string_view reason) {
  return "I couldn't save the collections: " + std::string(reason);
}

std::string readyTitle(std::string_view name) { return std::string(name) + " is ready to sort"; }

std::string readyBody(int notes) {
  return "Vessik looked at " + number(notes) +
         " photos and clips. See the plan before anything is saved.";
}

// For id "trip-1" and name "Lisbon, Mar 3 to 5" the result is ", Mar 3 to 5". The match starts at
// a comma followed by a three-letter capitalised word and a digit, and runs to the end; a trip
// name without that gives "".
std::string renameSuffix(std::string_view id, std::string_view name) {
  if (!startsWith(id, "trip-")) return {};
  // Compiled once, on the first call that gets past the prefix test, and kept for later calls.
  static const std::optional<Regex> dates = Regex::make(", [A-Z][a-z]{2} \\d.*$");
  if (!dates) return {};
  return dates->firstGroup(name, 0).value_or(std::string());
}

std::optional<std::string> mountedVolumeLine(const MountedVolume& volume) {
  std::string line(trimWhitespace(volume.name));
  if (volume.capacityBytes) {
    // A name of blanks is empty after trimming, so the separator is left out and the capacity
    // stands alone.
    if (!line.empty()) line += " · ";
    line += byteText(*volume.capacityBytes);
  }
  if (line.empty()) return std::nullopt;
  return line;
}

}  // namespace vessik::app
