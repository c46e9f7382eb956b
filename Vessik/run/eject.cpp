// Ejecting the card.
#include "Vessik/run/run_model.hpp"
#include "engine/core/log.hpp"

namespace vessik::app {

void RunModel::eject() {
  if (!state_.card || !services_.desktop) return;
  // Unmounting can block for long, so it runs on a thread of its own; the answer comes back
  // through the model's relay, so only while the model lives.
  runCounted(
      relay_, {}, [desktop = services_.desktop, root = state_.card->url, relay = relay_, this] {
        std::optional<std::string> failure = desktop->eject(root);
        relay->post([this, failure] {
          if (failure) {
            logLine("eject: " + *failure);
            showToast("The system couldn't eject the card. Something may still be using it.");
            return;
          }
          cardEjected();
        });
      });
}

void RunModel::cardEjected() {
  set(Field::ejected, &RunState::ejected, true);
  afterEject();
}

void RunModel::afterEject() {
  if (state_.stage != Stage::done || state_.catchingUp) return;
  later(1.4, [this] {
    // A new check-in or a catch-up may have started meanwhile.
    if (state_.stage != Stage::done || !state_.ejected || state_.catchingUp) return;
    std::optional<DeskCard> next = nextCard();
    if (!next) {
      leaveRun();
      return;
    }
    if (!next->autopilot) return;
    if (std::optional<DeskCard> again = nextCard()) checkIn(again->volume, again->autopilot);
  });
}

}  // namespace vessik::app
