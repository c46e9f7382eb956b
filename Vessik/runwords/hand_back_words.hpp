#pragma once
// The words at the end of a card's run: why it stopped, and its verdict with the card's next step.

#include <optional>
#include <string>
#include <utility>

#include "Vessik/runwords/run_state.hpp"

namespace vessik::app {

/// A title and the detail line under it.
using WordPair = std::pair<std::string, std::string>;

/// What the end-of-run words read beside the state.
struct HandBackFacts {
  std::string cameraName;               // the camera profile's name
  std::optional<std::string> nextCard;  // title of the next card waiting at the desk
};

/// The blocked run's words, by the problem's code; "Something stopped me." with the problem's own
/// message for a code it does not know.
WordPair problemWords(const RunState& state);

/// The finished run's verdict in words; both empty without a summary.
WordPair handBackWords(const RunState& state, const HandBackFacts& facts);

}  // namespace vessik::app
