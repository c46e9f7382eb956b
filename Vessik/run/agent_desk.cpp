// The assistant's brain for this model.
#include "Vessik/run/agent_desk.hpp"

#include "Vessik/foundation/demo_trace.hpp"
#include "Vessik/foundation/setup_store.hpp"
#include "assistant/on_device_brain.hpp"
#include "engine/core/owned_threads.hpp"

namespace vessik::app {

AgentDesk::AgentDesk(const SetupStore& setup, agent::OllamaBrain::Transport transport,
                     Detach detach)
    : setup_(setup), transport_(std::move(transport)), detach_(std::move(detach)) {
  if (!detach_)
    detach_ = [](std::function<void()> work) {
      OwnedThreads::startOrRunHere("the assistant's warm-up", std::move(work));
    };
}

std::shared_ptr<agent::OllamaBrain> AgentDesk::ollama() const {
  try {
    return std::make_shared<agent::OllamaBrain>(agent::OllamaBrain::defaultHost, std::nullopt,
                                                transport_);
  } catch (const std::exception&) {
    return nullptr;  // an address that is not on this computer gives no brain
  }
}

agent::VessikAgent AgentDesk::agent() const {
  switch (setup_.setup().brain) {
    case BrainChoice::apple:
      if (agent::AppleBrain::isAvailable())
        return agent::VessikAgent(std::make_shared<agent::AppleBrain>());
      return agent::VessikAgent();
    case BrainChoice::ollama:
      if (auto brain = ollama()) return agent::VessikAgent(brain);
      return agent::VessikAgent();
    case BrainChoice::rules:
      break;
  }
  return agent::VessikAgent();
}

std::optional<std::string> AgentDesk::brainName() const {
  return DemoTrace::brainName(agent().hasBrain(), setup_.setup().brain);
}

void AgentDesk::warmUp() {
  if (setup_.setup().brain != BrainChoice::ollama) return;
  auto brain = ollama();
  if (!brain) return;
  detach_([brain] {
    try {
      brain->warmUp();
    } catch (...) {
      // A server that is not running or lacks the model: the first real request pays instead.
    }
  });
}

}  // namespace vessik::app
