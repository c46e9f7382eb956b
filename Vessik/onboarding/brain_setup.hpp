#pragma once
// The assistant's model set-up: whether a model can run here (the system's on-device model, or a
// model held by the local model server), and the download of the server's model. One instance
// lives for the process; the brain step and the Brain pane read it. It keeps no files.

#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "Vessik/foundation/vessik_setup.hpp"
#include "Vessik/run/background.hpp"
#include "assistant/brain_setup_core.hpp"

namespace vessik::app {

class Clock;

/// The readiness state as QML reads it.
struct BrainState {
  Q_GADGET
  Q_PROPERTY(QString kind READ kind)
  Q_PROPERTY(double completed READ completed)
  Q_PROPERTY(double total READ total)
  Q_PROPERTY(bool installed READ installed)

 public:
  agent::brain_setup::State value;

  QString kind() const;
  double completed() const { return static_cast<double>(value.completed); }
  double total() const { return static_cast<double>(value.total); }
  bool installed() const { return value.installed; }
  friend bool operator==(const BrainState&, const BrainState&) = default;
};

/// Where the set-up meets the system; tests and the developer tool give their own.
struct BrainSetupServices {
  /// The local server's base address (loopback only).
  std::string server = agent::brain_setup::defaultServer;
  /// Whether the system's on-device model is available. Default: never on this system.
  std::function<bool()> onDeviceAvailable;
  /// The server's executable when one is installed. Default: "ollama" on PATH, else in
  /// /usr/local/bin or /usr/bin. Called off the GUI thread.
  std::function<std::optional<std::string>()> findServerApp;
  /// Starts a program detached from the app (no shell); failures are ignored.
  std::function<void(const std::vector<std::string>& argv)> launch;
  /// Where transfers run. Default: an owned thread that leaving the program stops and waits for.
  Background background;
  /// Waits between attempts and re-checks. Default: the system clock.
  Clock* clock = nullptr;
  double tagsTimeoutSeconds = 2;
  double pullIdleSeconds = 60;
  /// Told when a wait before the next download attempt starts (its seconds).
  std::function<void(double seconds)> onWait;
};

class BrainSetup : public QObject {
  Q_OBJECT
  Q_PROPERTY(vessik::app::BrainState state READ stateGadget NOTIFY stateChanged)
  Q_PROPERTY(QString ollamaModel READ ollamaModelText NOTIFY ollamaModelChanged)
  Q_PROPERTY(bool pulling READ pulling NOTIFY pullingChanged)

 public:
  using State = agent::brain_setup::State;

  /// Where the local model server's maker offers its application.
  static constexpr const char* downloadPage = "https://ollama.com/download";

  /// Checking, no model name, no download; starts nothing.
  explicit BrainSetup(QObject* parent = nullptr);
  explicit BrainSetup(BrainSetupServices services, QObject* parent = nullptr);
  /// Stops a transfer in flight at once; nothing it posts runs afterwards.
  ~BrainSetup() override;

  const State& stateValue() const { return state_; }
  BrainState stateGadget() const { return {state_}; }
  const std::optional<std::string>& ollamaModel() const { return ollamaModel_; }
  QString ollamaModelText() const;
  /// A download runs or waits for its next attempt.
  bool pulling() const { return pulling_; }

  /// Asks what can run here. Returns at once (sending nothing) while a download owns the state;
  /// otherwise the state and model name change when the server's answer comes back.
  Q_INVOKABLE void check();
  /// Starts the installed server, then checks once a second, at most 20 times, until the state
  /// is no longer "missing, installed".
  Q_INVOKABLE void openOllama();
  /// Starts downloading the server's model unless a download runs; failed attempts are tried
  /// again after 2, 4, 8, 16, then every 30 seconds.
  Q_INVOKABLE void startDownload();

  /// For tools and tests: takes this state and model name and keeps them. From then on check,
  /// openOllama and startDownload send nothing and are only recorded in heldCalls, except that
  /// startDownload still takes the state a download starts with.
  void hold(const State& state, std::optional<std::string> model);
  /// The calls made while held, in order: "check()", "openOllama()", "startDownload()".
  const std::vector<std::string>& heldCalls() const { return heldCalls_; }

  /// Transfers whose answers have not all arrived yet.
  int pendingWork() const { return relay_->pending(); }

 Q_SIGNALS:
  void stateChanged();
  void ollamaModelChanged();
  void pullingChanged();

 private:
  void checkThen(std::function<void()> done);
  void recheck(int left);
  void attempt();
  void setState(const State& state);
  void setModel(const std::optional<std::string>& model);
  void setPulling(bool pulling);
  Clock& clock() const;

  BrainSetupServices services_;
  std::shared_ptr<GuiRelay> relay_;
  std::stop_source stop_;
  State state_;
  std::optional<std::string> ollamaModel_;
  bool pulling_ = false;
  bool held_ = false;
  std::vector<std::string> heldCalls_;
  int failures_ = 0;
  std::vector<int> tickets_;
};

/// The brain the user's choice is settled to from a state; none leaves the stored one as it was.
std::optional<BrainChoice> brainChoiceFor(const BrainSetup::State& state);

/// The local server's executable: "ollama" on PATH, else /usr/local/bin/ollama, /usr/bin/ollama.
std::optional<std::string> findInstalledServer();

/// Starts argv[0] with its arguments in a session of its own, its standard streams on
/// /dev/null, without a shell; false when it could not be started.
bool launchDetached(const std::vector<std::string>& argv);

}  // namespace vessik::app
