#pragma once
// The facts of one day of shooting, the rules' words about it, the prompt both model brains send
// for it, and the check of a model's sentence about what the day's pictures show.

#include <optional>
#include <string>
#include <vector>

#include "engine/core/json.hpp"
#include "engine/notes/shoot.hpp"

namespace vessik::agent {

struct ShootFacts {
  struct Label {
    std::string name;
    int files = 0;
    bool operator==(const Label&) const = default;
  };

  std::string date;  // "June 3, 2024", or the day key when it is not a date
  std::optional<std::string> place;
  int photos = 0;
  int clips = 0;
  std::optional<std::string> clipLength;  // "4.5 min"
  std::vector<std::string> cameras;       // most files first
  std::vector<Label> labels;              // at most 8, most files first
  std::vector<std::string> words;         // at most 5 texts read in the pictures
  int faces = 0;
  int flagged = 0;
  std::optional<std::string> first;  // earliest capture time, "HH:mm"
  std::optional<std::string> last;   // latest capture time, "HH:mm"

  bool operator==(const ShootFacts&) const = default;

  ShootFacts() = default;
  /// The facts of a day, in the current time zone. Pure.
  explicit ShootFacts(const Shoot& shoot);

  static constexpr double timeoutSeconds = 20;

  /// "12 photos and 3 clips (4.5 min of video) on June 3, 2024 in Lisbon with Sony A7 IV."
  std::string countsSentence() const;
  /// "The pictures show beach, sea and people."; none without labels.
  std::optional<std::string> labelsSentence() const;
  /// About faces and files that may not be keepers.
  std::vector<std::string> extraSentences() const;
  /// The counts, labels and extra sentences joined by spaces.
  std::string rulesText() const;
  /// The user message both model brains send.
  std::string prompt() const;
  /// Why a cleaned model sentence may not be kept, or none.
  std::optional<std::string> checkWords(const std::string& text) const;
};

json::Value toJson(const ShootFacts& facts);
/// Strict; throws json::DecodeError.
ShootFacts shootFactsFromJson(const json::Value& value, const json::Path& path = {});

}  // namespace vessik::agent
