/*
 * Turns the model set-up's state, the local server's model name and the stored choice into
 * finished text and flags for the Brain pane. The functions keep no state, so the caller asks
 * again after a change. Cards and set-up row are both decided by the same state kind and so agree:
 * where the local card is disabled a row says what to do or wait for, except while checking, when
 * there is a disabled card and no row.
 */
#include "Vessik/settingswords/brain_pane_lines.hpp"

namespace vessik::app::settings {
namespace {

using Kind = agent::brain_setup::State::Kind;
namespace bs = agent::brain_setup;

}  // namespace

std::string onThisComputerLine(const bs::State& state, const std::optional<std::string>& model) {
  switch (state.kind) {
    case Kind::checking:
      return "Looking for a model on this computer.";
    case Kind::appleReady:
      return "Apple's built-in model. Offline.";
    case Kind::ollamaReady:
      // The model name may be absent even in this state, so a default name keeps the sentence
      // whole.
      return model.value_or("Llama 3.2") + " in Ollama. Offline.";
    case Kind::needsDownload:
    case Kind::downloading:
    case Kind::retrying:
      return "Llama 3.2 in Ollama. Not downloaded yet.";
    case Kind::ollamaMissing:
      return "Needs a model. Set it up below.";
  }
  // Reached only by a value outside the enumerators; the switch has no default, so a compiler can
  // warn when a new kind is left out.
  return {};
}

std::vector<BrainCard> brainCards(const bs::State& state, const std::optional<std::string>& model,
                                  BrainChoice stored) {
  std::vector<BrainCard> cards;
  // Both conditions are needed: the Ollama card below dereferences the model, and this test is
  // what guarantees that it holds a name.
  if (state.kind == Kind::appleReady && model) {
    cards.push_back({"apple", "Apple's model", "Built into the system. Offline.",
                     stored == BrainChoice::apple, true, BrainChoice::apple});
    cards.push_back({"ollama", "Ollama", *model + " on this computer. Offline.",
                     stored == BrainChoice::ollama, true, BrainChoice::ollama});
  } else {
    const bool enabled = state.kind == Kind::appleReady || state.kind == Kind::ollamaReady;
    // Stays empty for a disabled card, which leaves a click with nothing to store.
    std::optional<BrainChoice> stores;
    if (enabled) stores = state.kind == Kind::appleReady ? BrainChoice::apple : BrainChoice::ollama;
    // Selected for any stored choice but the rules. A stored apple choice therefore still marks
    // this card when only Ollama is ready, and a click would then store ollama.
    cards.push_back({"computer", "On this computer", onThisComputerLine(state, model),
                     stored != BrainChoice::rules, enabled, stores});
  }
  cards.push_back({"rules", "Simple rules", "No model. Plain dates and counts.",
                   stored == BrainChoice::rules, true, BrainChoice::rules});
  return cards;
}

std::string_view rawValue(SetupControl control) {
  switch (control) {
    case SetupControl::getOllama:
      return "getOllama";
    case SetupControl::openOllama:
      return "openOllama";
    case SetupControl::download:
      return "download";
    case SetupControl::spinner:
      return "spinner";
  }
  return "spinner";
}

std::optional<BrainSetupRow> brainSetupRow(const bs::State& state) {
  switch (state.kind) {
    case Kind::checking:
    case Kind::appleReady:
    case Kind::ollamaReady:
      return std::nullopt;
    case Kind::ollamaMissing:
      if (state.installed)
        return BrainSetupRow{"Ollama is installed but not running.", SetupControl::openOllama};
      return BrainSetupRow{"About 2 GB. Runs in Ollama, a free app.", SetupControl::getOllama};
    case Kind::needsDownload:
      return BrainSetupRow{"About 2 GB. Works offline after this.", SetupControl::download};
    case Kind::downloading:
      // Without a positive total there is no "x of y" to show, so the row speaks of the start
      // until a size is known.
      if (state.total <= 0) return BrainSetupRow{"Starting the download.", SetupControl::spinner};
      return BrainSetupRow{
          bs::gigabyteFigure(state.completed) + " of " + bs::gigabyteFigure(state.total) + " GB.",
          SetupControl::spinner};
    case Kind::retrying:
      return BrainSetupRow{"Connection dropped. Picking up where it left off.",
                           SetupControl::spinner};
  }
  return std::nullopt;
}

}  // namespace vessik::app::settings
