#pragma once
// The desk's three lines for the run's stage, in the app's own voice: the title, the detail under
// it and the tip; an iPhone run has its own. Pure reads of the state and a few words made
// elsewhere.

#include <optional>
#include <string>

#include "Vessik/runwords/hand_back_words.hpp"
#include "Vessik/runwords/run_state.hpp"

namespace vessik::app {

/// The words of other parts that the desk lines show.
struct DeskFacts {
  std::string cameraName;                      // the camera profile's name
  std::optional<std::string> nextCard;         // title of the next card waiting at the desk
  std::optional<std::string> firstQuestion;    // the first open question's text
  std::optional<std::string> currentQuestion;  // the current question's text, unless it is "go"
  std::string planSummary;
  int phonePairs = 0;  // Live Photo pairs the iPhone source holds
};

std::string deskTitle(const RunState& state, const DeskFacts& facts);
/// May be empty (the plan stage's).
std::string deskDetail(const RunState& state, const DeskFacts& facts);
/// None when idle, and when done before a summary exists.
std::optional<std::string> deskTip(const RunState& state, const DeskFacts& facts);

std::string phoneTitle(const RunState& state, const DeskFacts& facts);
std::string phoneDetail(const RunState& state, const DeskFacts& facts);
std::optional<std::string> phoneTip(const RunState& state, const DeskFacts& facts);
/// The iPhone's own words for a source that went away, else problemWords.
WordPair phoneProblemWords(const RunState& state);
/// Both empty without a summary.
WordPair phoneHandBackWords(const RunState& state, const DeskFacts& facts);

}  // namespace vessik::app
