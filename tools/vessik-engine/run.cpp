// vessik-engine run OPTIONS: runs a backup and prints every event as one JSON line; a run that
// ends with an error prints a last streamError line and exits with status 1.
//
// For trying failures by hand and in tests, the engine's fault hooks:
//   --corrupt-write REL:COPY[:ATTEMPT]  damage the read-back of REL on COPY (every attempt, or one)
//   --pull-drive REL:COPY               fail the writes of REL to COPY as if the drive were pulled
//   --fail-sync COPY                    fail every sync of COPY
//   --crash-after REL                   commit, then end as if the process died after REL
//   --stop-after-chunk REL              stop the run after the first chunk of REL
// and --control-file PATH: the run pauses while that file holds "pause" and stops once it holds
// "stop" (it is looked at ten times a second); SIGINT and SIGTERM stop the run the same way, and
// the tool then exits with status 1. --libraries-to FILE writes the shared libraries the process
// has mapped once the run ends, one path a line (a copy must load no media library). Without
// --journal the journals are kept in the user's state folder, as for the other copying commands,
// so that a later run finishes the job.

#include <charconv>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <exception>
#include <fstream>
#include <limits>
#include <mutex>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>

#include "engine/backup/records/run_control.hpp"
#include "engine/core/new_thread.hpp"
#include "engine/core/text.hpp"
#include "tools/vessik-engine/command.hpp"
#include "tools/vessik-engine/drive_options.hpp"
#include "tools/vessik-engine/options.hpp"
#include "tools/vessik-engine/request_options.hpp"
#include "tools/vessik-engine/stop_on_signals.hpp"

namespace fs = std::filesystem;

namespace vessik::tool {

namespace {

const std::string runUsage =
    std::string(requestUsage) +
    " [--chunk BYTES] [--control-file PATH] [--corrupt-write REL:COPY[:ATTEMPT]] "
    "[--pull-drive REL:COPY] [--fail-sync COPY] [--crash-after REL] [--stop-after-chunk REL] "
    "[--libraries-to FILE]";

std::optional<int> wholeNumber(std::string_view text) {
  int value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value < 0) return std::nullopt;
  return value;
}

int copyNumber(std::string_view text, const std::string& option) {
  auto value = wholeNumber(text);
  if (!value) throw OptionError(option + " needs a copy number, not \"" + std::string(text) + "\"");
  return *value;
}

// "REL:COPY" split at the last colon (a rel may hold colons).
std::pair<std::string, int> relAndCopy(const std::string& text, const std::string& option) {
  auto colon = text.rfind(':');
  if (colon == std::string::npos || colon == 0) throw OptionError(option + " needs REL:COPY");
  return {text.substr(0, colon), copyNumber(std::string_view(text).substr(colon + 1), option)};
}

struct CorruptWrite {
  std::string rel;
  int copy = 0;
  std::optional<int> attempt;  // every attempt when absent
};

// "REL:COPY:ATTEMPT" when the last two parts are numbers, else "REL:COPY".
CorruptWrite corruptWrite(const std::string& text) {
  auto [head, last] = relAndCopy(text, "--corrupt-write");
  auto colon = head.rfind(':');
  if (colon != std::string::npos && colon > 0) {
    if (auto copy = wholeNumber(std::string_view(head).substr(colon + 1))) {
      return CorruptWrite{head.substr(0, colon), *copy, last};
    }
  }
  return CorruptWrite{head, last, std::nullopt};
}

EngineHooks hooksFrom(const Options& options, const std::shared_ptr<RunControl>& control) {
  EngineHooks hooks;
  std::vector<CorruptWrite> corrupt;
  for (const auto& text : options.values("corrupt-write")) corrupt.push_back(corruptWrite(text));
  if (!corrupt.empty()) {
    hooks.corruptWrite = [corrupt](const std::string& rel, int copy, int attempt) {
      for (const auto& c : corrupt) {
        if (c.rel == rel && c.copy == copy && (!c.attempt || *c.attempt == attempt)) return true;
      }
      return false;
    };
  }
  std::vector<std::pair<std::string, int>> pulled;
  for (const auto& text : options.values("pull-drive")) {
    pulled.push_back(relAndCopy(text, "--pull-drive"));
  }
  if (!pulled.empty()) {
    hooks.pullDrive = [pulled](const std::string& rel, int copy) {
      for (const auto& p : pulled) {
        if (p.first == rel && p.second == copy) return true;
      }
      return false;
    };
  }
  std::set<int> failing;
  for (const auto& text : options.values("fail-sync")) {
    failing.insert(copyNumber(text, "--fail-sync"));
  }
  if (!failing.empty()) hooks.failSync = [failing](int copy) { return failing.contains(copy); };
  auto crashes = options.values("crash-after");
  if (!crashes.empty()) {
    std::set<std::string> at(crashes.begin(), crashes.end());
    hooks.crashAfter = [at](const std::string& rel) { return at.contains(rel); };
  }
  auto stops = options.values("stop-after-chunk");
  if (!stops.empty()) {
    std::set<std::string> at(stops.begin(), stops.end());
    hooks.afterChunk = [at, control](const std::string& rel) {
      if (at.contains(rel)) control->stop();
    };
  }
  return hooks;
}

// The shared libraries mapped into this process, one path a line, as /proc/self/maps lists them.
void writeMappedLibraries(const fs::path& to) {
  std::ifstream maps("/proc/self/maps");
  std::set<std::string> libraries;
  for (std::string line; std::getline(maps, line);) {
    const auto path = line.find('/');
    if (path != std::string::npos && line.find(".so", path) != std::string::npos) {
      libraries.insert(line.substr(path));
    }
  }
  std::ofstream out(to);
  for (const std::string& library : libraries) out << library << '\n';
  if (!out.flush()) throw std::runtime_error("cannot write " + to.string());
}

// Looks at the control file ten times a second until the run ends; the first look is made before
// the run starts, so a run begun with the file holding "pause" starts paused.
class ControlFileWatcher {
 public:
  ControlFileWatcher(fs::path file, std::shared_ptr<RunControl> control) {
    follow(file, *control);
    thread_ = newThread([this, file = std::move(file), control = std::move(control)] {
      std::unique_lock lock(mutex_);
      for (;;) {
        wake_.wait_for(lock, std::chrono::milliseconds(100), [this] { return ended_; });
        if (ended_) return;
        lock.unlock();
        follow(file, *control);
        lock.lock();
      }
    });
  }
  ~ControlFileWatcher() {
    {
      std::lock_guard lock(mutex_);
      ended_ = true;
    }
    wake_.notify_all();
    thread_.join();
  }

 private:
  static void follow(const fs::path& file, RunControl& control) {
    std::string word;
    std::ifstream(file) >> word;
    if (word == "stop") {
      control.stop();
    } else if (word == "pause") {
      control.pause();
    } else {
      control.resume();
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  bool ended_ = false;
  std::thread thread_;
};

int runRun(const Args& args) {
  std::set<std::string> names = requestOptionNames();
  names.insert({"chunk", "control-file", "corrupt-write", "pull-drive", "fail-sync", "crash-after",
                "stop-after-chunk", "libraries-to"});
  auto parsed = Options::parse(args, names, requestFlagNames());
  if (!parsed) return usageError("run");

  auto control = std::make_shared<RunControl>();
  RequestOptions options;
  EngineHooks hooks;
  try {
    if (!parsed->positional().empty()) throw OptionError("unexpected " + parsed->positional()[0]);
    options = requestOptions(*parsed);
    const std::int64_t chunk = chunkSize(*parsed);
    if (chunk > std::numeric_limits<int>::max()) throw OptionError("--chunk is too large");
    options.request.chunkSize = static_cast<int>(chunk);
    options.journal = journalFolder(*parsed);
    hooks = hooksFrom(*parsed, control);
    if (options.phoneSource) options.phoneSource->setControl(control);
  } catch (const std::invalid_argument& error) {
    std::fprintf(stderr, "vessik-engine run: %s\n", error.what());
    return usageError("run");
  }

  // Before any thread starts, so that every one of them leaves the signals to the watcher.
  StopOnSignals signals(control);
  auto engine = makeEngine(options, std::move(hooks));
  std::optional<ControlFileWatcher> watcher;
  if (auto file = parsed->value("control-file")) watcher.emplace(absoluteArgument(*file), control);

  EngineEventStream stream = engine->run(options.request, control);
  // The lines that wait go out together: each as soon as the run has nothing more to say right
  // then, not one write each.
  for (;;) {
    std::optional<EngineEvent> event = stream.tryNext();
    if (!event) {
      std::fflush(stdout);
      event = stream.next();
    }
    if (!event) break;
    writeEvent(*event);
  }
  std::fflush(stdout);
  watcher.reset();
  if (auto file = parsed->value("libraries-to")) writeMappedLibraries(*file);
  if (std::exception_ptr error = stream.error()) {
    try {
      std::rethrow_exception(error);
    } catch (const std::exception& e) {
      printStreamError(e);
    }
    return 1;
  }
  return signals.caught() ? 1 : 0;
}

const bool registeredRun = registerCommand("run", runUsage.c_str(), runRun);

}  // namespace

}  // namespace vessik::tool
