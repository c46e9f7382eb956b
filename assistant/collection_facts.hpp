#pragma once
// The facts of one sorted collection, the prompt both model brains send for its name, and the
// clean-up and check of a proposed name. There is no rules name: a collection keeps its name
// unless a model's name passes.

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/json.hpp"
#include "engine/collections/footage_collection.hpp"
#include "engine/notes/file_note.hpp"

namespace vessik::agent {

struct CollectionFacts {
  struct Label {
    std::string name;
    int files = 0;
    bool operator==(const Label&) const = default;
  };

  std::string current;  // the collection's name now
  bool trip = false;
  int files = 0;
  int photos = 0;
  int clips = 0;
  std::optional<std::string> dates;  // the trip's date range as the caller words it
  std::optional<std::string> place;  // the most frequent place of the notes
  std::vector<Label> labels;         // most frequent first, at most 12
  std::vector<std::string> phrases;  // what the file names say, at most 5
  std::vector<std::string> words;    // empty when built from notes

  bool operator==(const CollectionFacts&) const = default;

  CollectionFacts() = default;
  /// The facts of a collection named `current` from its files' notes. Pure.
  CollectionFacts(std::string current, const std::vector<FileNote>& notes, bool trip,
                  std::optional<std::string> dates);
  /// The facts of a sorted collection: its name now, and the notes of its files. The caller says
  /// whether it is a trip (its id begins with "trip-") and words the trip's dates. Pure.
  CollectionFacts(const FootageCollection& collection, const std::vector<FileNote>& notes,
                  bool trip, std::optional<std::string> dates)
      : CollectionFacts(collection.name, notes, trip, std::move(dates)) {}

  static constexpr double timeoutSeconds = 15;

  std::string prompt() const;
  /// Quotes and full stops trimmed, words capitalised except small words, one leading small word
  /// dropped ("the ski trip" -> "Ski Trip").
  static std::string cleanName(const std::string& name);
  /// Why a cleaned name fails, or none.
  std::optional<std::string> checkName(const std::string& name) const;
  /// Lower case, letters only, one trailing "s" dropped.
  static std::string nameKey(const std::string& name);
};

json::Value toJson(const CollectionFacts& facts);
/// Strict; throws json::DecodeError.
CollectionFacts collectionFactsFromJson(const json::Value& value, const json::Path& path = {});

}  // namespace vessik::agent
