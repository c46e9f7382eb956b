#pragma once
// The assistant's brain for the run model, chosen afresh from the user's setting on every ask.

#include <functional>

#include "Vessik/run/run_services.hpp"
#include "assistant/local_server_brain.hpp"

namespace vessik::app {

class SetupStore;

class AgentDesk : public Assistant {
 public:
  /// Runs work away from the GUI thread; nothing waits for its outcome.
  using Detach = std::function<void(std::function<void()> work)>;

  /// transport: how the local model server is reached (the real one when null); detach: where the
  /// warm-up runs (an owned thread of its own when null). The setup store must outlive the desk.
  explicit AgentDesk(const SetupStore& setup, agent::OllamaBrain::Transport transport = nullptr,
                     Detach detach = nullptr);

  /// apple: the on-device brain when it is available (never on this system), else none; ollama:
  /// the local server at its default address with no model named; rules: none.
  agent::VessikAgent agent() const override;
  std::optional<std::string> brainName() const override;
  /// With ollama chosen, asks the server to load its model, away from the GUI thread; the outcome
  /// is not kept. Nothing for the other choices.
  void warmUp() override;

 private:
  std::shared_ptr<agent::OllamaBrain> ollama() const;

  const SetupStore& setup_;
  agent::OllamaBrain::Transport transport_;
  Detach detach_;
};

}  // namespace vessik::app
