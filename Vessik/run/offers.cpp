// Offers at hand-back.
#include "Vessik/foundation/run_store.hpp"
#include "Vessik/run/run_model.hpp"
#include "Vessik/runwords/run_facts.hpp"

namespace vessik::app {

void RunModel::declineAutopilot() {
  if (!state_.autopilotOffered) return;
  set(Field::autopilotOffered, &RunState::autopilotOffered, false);
  const std::optional<std::string> id = cameraIDOf(state_);
  if (!id || !services_.store) return;
  RunHistory history = services_.store->history();
  history.autopilotDeclines[*id] += 1;
  services_.store->setHistory(history);
}

}  // namespace vessik::app
