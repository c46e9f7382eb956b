#pragma once
// The Brain pane's choice cards and its set-up row, by the model set-up's state, the local
// server's model and the stored choice.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Vessik/foundation/vessik_setup.hpp"
#include "assistant/brain_setup_core.hpp"

namespace vessik::app::settings {

/// One selectable card of the row (the API-key card is not one: it never changes).
struct BrainCard {
  std::string id;  // "apple", "ollama", "computer" (the single local card), "rules"
  std::string title;
  std::string detail;
  bool selected = false;
  bool enabled = true;
  /// What a click stores; none for a card that stores nothing (disabled).
  std::optional<BrainChoice> stores;
  bool operator==(const BrainCard&) const = default;
};

/// The cards in order: "Apple's model" and "Ollama" when both models are there, else the one
/// "On this computer" card; then "Simple rules".
std::vector<BrainCard> brainCards(const agent::brain_setup::State& state,
                                  const std::optional<std::string>& ollamaModel,
                                  BrainChoice stored);

/// The "On this computer" card's line.
std::string onThisComputerLine(const agent::brain_setup::State& state,
                               const std::optional<std::string>& ollamaModel);

/// The set-up row's trailing control.
enum class SetupControl { getOllama, openOllama, download, spinner };
std::string_view rawValue(SetupControl control);

struct BrainSetupRow {
  std::string detail;
  SetupControl control = SetupControl::spinner;
  bool operator==(const BrainSetupRow&) const = default;
};

/// Present while no usable local model exists (missing, needs a download, downloading,
/// retrying); none in checking and both ready states.
std::optional<BrainSetupRow> brainSetupRow(const agent::brain_setup::State& state);

}  // namespace vessik::app::settings
