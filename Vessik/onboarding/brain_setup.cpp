/*
 * Settles which model the assistant runs on: the on-device one, or one served by a local Ollama
 * server, which it can also start and download a model for. Blocking work runs through
 * services_.background, and relay_ posts the results back to the GUI thread, where state_,
 * ollamaModel_ and pulling_ change. Checks and downloads share state_: while downloadOwns holds, a
 * check leaves it alone. Waits between tries are clock tickets, kept in tickets_ until they fire
 * or the object goes.
 */
#include "Vessik/onboarding/brain_setup.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <sstream>

#include "Vessik/foundation/clock.hpp"
#include "assistant/local_server_brain.hpp"
#include "assistant/on_device_brain.hpp"
#include "engine/core/owned_threads.hpp"

extern char** environ;

namespace vessik::app {

namespace bs = agent::brain_setup;

QString BrainState::kind() const {
  const auto name = bs::kindName(value.kind);
  return QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
}

std::optional<BrainChoice> brainChoiceFor(const BrainSetup::State& state) {
  const auto settled = bs::settledBrain(state);
  if (!settled) return std::nullopt;
  return *settled == bs::SettledBrain::apple ? BrainChoice::apple : BrainChoice::ollama;
}

namespace {

// A folder can carry the execute bit too, so the regular-file test is needed; stat follows links,
// so a link to the program passes.
bool isExecutableFile(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
         ::access(path.c_str(), X_OK) == 0;
}

}  // namespace

std::optional<std::string> findInstalledServer() {
  if (const char* path = std::getenv("PATH")) {
    std::stringstream folders(path);
    std::string folder;
    while (std::getline(folders, folder, ':')) {
      // An empty or relative entry would resolve against the working folder: skipped.
      if (folder.empty() || folder.front() != '/') continue;
      const std::string candidate = folder + "/ollama";
      if (isExecutableFile(candidate)) return candidate;
    }
  }
  // Covers a PATH that is unset or lacks these folders; the order makes a local install win over
  // the system's.
  for (const char* candidate : {"/usr/local/bin/ollama", "/usr/bin/ollama"})
    if (isExecutableFile(candidate)) return std::string(candidate);
  return std::nullopt;
}

// Starts a program without waiting for it. argv[0] must be a path, since posix_spawn does not
// search PATH. True means the spawn worked, not that the program keeps running.
bool launchDetached(const std::vector<std::string>& argv) {
  if (argv.empty()) return false;
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  posix_spawn_file_actions_init(&actions);
  posix_spawnattr_init(&attributes);
  for (int fd : {0, 1, 2})
    posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY, 0);
  // A session of its own keeps signals from the app's terminal, such as Ctrl-C, from reaching the
  // child.
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
  std::vector<char*> args;
  for (const auto& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  pid_t child = 0;
  const int error =
      ::posix_spawn(&child, argv[0].c_str(), &actions, &attributes, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  return error == 0;
}

namespace {

/// Collects the exit of servers this process started that have ended, so none stays a zombie.
void reapEndedChildren() {
  while (::waitpid(-1, nullptr, WNOHANG) > 0) {
  }
}

BrainSetupServices withDefaults(BrainSetupServices services) {
  if (!services.onDeviceAvailable)
    services.onDeviceAvailable = [] { return agent::AppleBrain::isAvailable(); };
  if (!services.findServerApp) services.findServerApp = findInstalledServer;
  if (!services.launch)
    services.launch = [](const std::vector<std::string>& argv) { launchDetached(argv); };
  return services;
}

}  // namespace

BrainSetup::BrainSetup(QObject* parent) : BrainSetup(BrainSetupServices{}, parent) {}

BrainSetup::BrainSetup(BrainSetupServices services, QObject* parent)
    : QObject(parent),
      services_(withDefaults(std::move(services))),
      relay_(std::make_shared<GuiRelay>(this)) {
  // Leaving the program stops a transfer at once, even one waiting on a silent server.
  if (!services_.background)
    services_.background = [stop = stop_](std::function<void()> work) {
      OwnedThreads::startOrRunHere("model set-up", std::move(work),
                                   [stop]() mutable { stop.request_stop(); });
    };
}

BrainSetup::~BrainSetup() {
  stop_.request_stop();
  // The scheduled calls hold this, so any still waiting must be cancelled before the object goes.
  for (int ticket : tickets_) clock().cancel(ticket);
  relay_->detach();
}

Clock& BrainSetup::clock() const { return services_.clock ? *services_.clock : Clock::system(); }

QString BrainSetup::ollamaModelText() const {
  return ollamaModel_ ? QString::fromStdString(*ollamaModel_) : QString();
}

// state_ is stored before the signal, so listeners read the new value, and an equal state stays
// silent, which keeps repeated checks quiet.
void BrainSetup::setState(const State& state) {
  if (state == state_) return;
  state_ = state;
  Q_EMIT stateChanged();
}

void BrainSetup::setModel(const std::optional<std::string>& model) {
  if (model == ollamaModel_) return;
  ollamaModel_ = model;
  Q_EMIT ollamaModelChanged();
}

void BrainSetup::setPulling(bool pulling) {
  if (pulling == pulling_) return;
  pulling_ = pulling;
  Q_EMIT pullingChanged();
}

void BrainSetup::hold(const State& state, std::optional<std::string> model) {
  held_ = true;
  setModel(model);
  setState(state);
}

void BrainSetup::check() {
  if (held_)
    heldCalls_.push_back("check()");
  else
    checkThen({});
}

// done runs after the check, or at once when a download owns the state; recheck relies on it to go
// on or end.
void BrainSetup::checkThen(std::function<void()> done) {
  if (state_.downloadOwns()) {
    if (done) done();
    return;
  }
  // The work runs off the GUI thread, so what it needs is copied first, and members are touched
  // again only in the posted call.
  const auto server = agent::HttpUrl::parse(services_.server);
  const double timeout = services_.tagsTimeoutSeconds;
  auto find = services_.findServerApp;
  auto relay = relay_;
  auto stop = stop_.get_token();
  runCounted(relay_, services_.background, [=, this, done = std::move(done)] {
    std::optional<std::vector<std::string>> names;
    if (server) names = bs::installedModels(*server, stop, timeout);
    // Only asked when the server did not answer: whether its program is installed.
    const bool installed = !names && find().has_value();
    relay->post([=, this] {
      reapEndedChildren();
      // A download that began while this check was on its way owns the state now.
      if (!state_.downloadOwns()) {
        // The model goes first, since the state below is chosen from it. Without an on-device
        // model, an answer with no model to pick gives needsDownload, and no answer gives missing.
        setModel(names ? agent::OllamaBrain::pickModel(*names) : std::nullopt);
        if (services_.onDeviceAvailable())
          setState(State::of(State::Kind::appleReady));
        else if (names)
          setState(State::of(ollamaModel_ ? State::Kind::ollamaReady : State::Kind::needsDownload));
        else
          setState(State::missing(installed));
      }
      if (done) done();
    });
  });
}

void BrainSetup::openOllama() {
  if (held_) {
    heldCalls_.push_back("openOllama()");
    return;
  }
  auto find = services_.findServerApp;
  auto launch = services_.launch;
  runCounted(relay_, services_.background, [find, launch] {
    if (auto app = find()) launch({*app, "serve"});
  });
  recheck(20);
}

// Checks up to left times, with a second's wait before each, and stops as soon as the state is no
// longer missing(true). Starting from 20, the 20th check calls recheck(0), which returns.
void BrainSetup::recheck(int left) {
  if (left <= 0) return;
  // The callback needs its own ticket, known only once schedule returns, so the two share a slot
  // filled afterwards.
  auto ticket = std::make_shared<int>(0);
  *ticket = clock().schedule(1.0, [this, left, ticket] {
    std::erase(tickets_, *ticket);
    checkThen([this, left] {
      if (state_ == State::missing(true)) recheck(left - 1);
    });
  });
  tickets_.push_back(*ticket);
}

void BrainSetup::startDownload() {
  if (held_) heldCalls_.push_back("startDownload()");
  // pulling_ stays true through the retries, so a second press starts no second transfer.
  if (pulling_) return;
  setState(State::downloading(0, 0));
  setPulling(true);
  if (held_) return;
  // Counted over the whole download: progress does not reset it, and retryDelay is given 1 after
  // the first failure.
  failures_ = 0;
  attempt();
}

void BrainSetup::attempt() {
  const auto server = agent::HttpUrl::parse(services_.server);
  const double idle = services_.pullIdleSeconds;
  auto relay = relay_;
  auto stop = stop_.get_token();
  // Progress lines can come thousands a second: the GUI thread gets the latest sums, one queued
  // call at a time.
  struct Latest {
    std::mutex mutex;
    std::int64_t completed = 0, total = 0;
    bool queued = false;
  };
  auto latest = std::make_shared<Latest>();
  runCounted(relay_, services_.background, [=, this] {
    bool done = false;
    try {
      if (!server) throw bs::PullError("Download stopped before it finished");
      bs::pullModel(
          *server,
          [&](std::int64_t completed, std::int64_t total) {
            std::lock_guard lock(latest->mutex);
            latest->completed = completed;
            latest->total = total;
            // A post is already on its way and will read the sums just stored: 500 lines before it
            // runs lead to one update showing the last.
            if (latest->queued) return;
            latest->queued = true;
            relay->post([this, latest] {
              std::unique_lock lock(latest->mutex);
              latest->queued = false;
              const auto sums = State::downloading(latest->completed, latest->total);
              // Released before setState, whose listeners would otherwise hold up the transfer
              // thread at its next progress line.
              lock.unlock();
              setState(sums);
            });
          },
          stop, idle);
      done = true;
    } catch (const std::exception&) {
      // Every failure waits and tries again; none is shown.
    }
    relay->post([this, done] {
      if (done) {
        setState(State::of(State::Kind::ollamaReady));
        setPulling(false);
        return;
      }
      // Keeps the sums reached so far. If the next try fails before any progress, the state is
      // still retrying and is left as it is.
      if (state_.kind == State::Kind::downloading)
        setState(State::retrying(state_.completed, state_.total));
      const double delay = bs::retryDelay(++failures_);
      if (services_.onWait) services_.onWait(delay);
      auto ticket = std::make_shared<int>(0);
      *ticket = clock().schedule(delay, [this, ticket] {
        std::erase(tickets_, *ticket);
        attempt();
      });
      tickets_.push_back(*ticket);
    });
  });
}

}  // namespace vessik::app
