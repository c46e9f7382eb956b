/*
 * Turns command-line words into calls on the run model and into hooks for the engine. Action verbs
 * are looked up in a table, while fault options are parsed once into lists that the hooks capture
 * by value, so they do not depend on the caller's strings. The quit hook wraps an afterChunk hook
 * that is already there, asks the application to quit and then blocks its own thread until the
 * process begins to leave.
 */
#include "run_carry.hpp"

#include <QCoreApplication>
#include <atomic>
#include <charconv>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <utility>

#include "Vessik/run/run_model.hpp"
#include "engine/core/process_end.hpp"

namespace vessik::app::tool {

namespace {

// Takes the whole text or nothing: "12" gives 12, while "12a", "+1", an empty text, a negative
// number and one too large for int give none.
std::optional<int> wholeNumber(std::string_view text) {
  int value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value < 0) return std::nullopt;
  return value;
}

// "REL:COPY" split at the last colon (a rel may hold colons).
std::pair<std::string, int> relAndCopy(const std::string& text, const std::string& option) {
  // "a:b.mp4:2" gives "a:b.mp4" and 2. ":2" is refused because the rel would be empty.
  const auto colon = text.rfind(':');
  auto copy = colon == std::string::npos || colon == 0
                  ? std::nullopt
                  : wholeNumber(std::string_view(text).substr(colon + 1));
  if (!copy) throw std::invalid_argument(option + " needs REL:COPY, not " + text);
  return {text.substr(0, colon), *copy};
}

struct CorruptWrite {
  std::string rel;
  int copy = 0;
  std::optional<int> attempt;  // every attempt when absent
};

// "REL:COPY:ATTEMPT" when the last two parts are numbers, else "REL:COPY".
CorruptWrite corruptWrite(const std::string& text) {
  // Read from the right: "a.mp4:1:3" first splits into "a.mp4:1" and 3, then into copy 1 and
  // attempt 3. For "a.mp4:3" the head has no colon left, so 3 is the copy.
  auto [head, last] = relAndCopy(text, "--corrupt-write");
  const auto colon = head.rfind(':');
  if (colon != std::string::npos && colon > 0)
    if (auto copy = wholeNumber(std::string_view(head).substr(colon + 1)))
      return {head.substr(0, colon), *copy, last};
  return {head, last, std::nullopt};
}

}  // namespace

bool carryAction(RunModel& model, const std::string& verb, const std::string& arg) {
  using Action = void (*)(RunModel&);
  static const std::pair<const char*, Action> actions[] = {
      // The pause button, pressed only when it would pause (or resume) the carry.
      {"pause",
       [](RunModel& m) {
         if (!m.state().paused) m.togglePause();
       }},
      {"resume",
       [](RunModel& m) {
         if (m.state().paused) m.togglePause();
       }},
      {"stop", [](RunModel& m) { m.stopCarry(); }},
      {"eject", [](RunModel& m) { m.eject(); }},
      {"try-again", [](RunModel& m) { m.tryAgain(); }},
      {"carry-again", [](RunModel& m) { m.carryAgain(); }},
      {"plan-again", [](RunModel& m) { m.planAgain(); }},
      {"leave", [](RunModel& m) { m.leaveRun(); }},
      {"fill", [](RunModel& m) { m.startParityFill(); }},
      {"turn-on-autopilot", [](RunModel& m) { m.turnOnAutopilot(); }},
      {"second-copy-later", [](RunModel& m) { m.secondCopyLater(); }},
  };
  for (const auto& [name, action] : actions) {
    if (verb != name) continue;
    // Checked only after the verb has matched, so a verb of another table keeps its argument.
    if (!arg.empty()) throw std::invalid_argument(verb + " takes no argument");
    action(model);
    return true;
  }
  return false;
}

EngineHooks faultHooks(const std::vector<std::string>& corruptWrites,
                       const std::vector<std::string>& pulledDrives) {
  EngineHooks hooks;
  std::vector<CorruptWrite> corrupt;
  for (const std::string& text : corruptWrites) corrupt.push_back(corruptWrite(text));
  if (!corrupt.empty()) {
    hooks.corruptWrite = [corrupt](const std::string& rel, int copy, int attempt) {
      for (const CorruptWrite& c : corrupt)
        if (c.rel == rel && c.copy == copy && (!c.attempt || *c.attempt == attempt)) return true;
      return false;
    };
  }
  std::vector<std::pair<std::string, int>> pulled;
  for (const std::string& text : pulledDrives) pulled.push_back(relAndCopy(text, "--pull-drive"));
  if (!pulled.empty()) {
    hooks.pullDrive = [pulled](const std::string& rel, int copy) {
      for (const auto& [pulledRel, pulledCopy] : pulled)
        if (pulledRel == rel && pulledCopy == copy) return true;
      return false;
    };
  }
  return hooks;
}

EngineHooks quitInHooks(EngineHooks hooks, const std::string& rel) {
  if (rel.empty()) return hooks;
  struct Gate {
    std::mutex mutex;
    std::condition_variable opened;
    bool open = false;
    std::atomic<bool> used = false;
  };
  // Shared by the leaving callback and the hook, since either may outlive the other.
  auto gate = std::make_shared<Gate>();
  whenLeaving([gate] {
    {
      std::lock_guard lock(gate->mutex);
      gate->open = true;
    }
    gate->opened.notify_all();
  });
  hooks.afterChunk = [gate, rel, before = std::move(hooks.afterChunk)](const std::string& done) {
    if (before) before(done);
    // The name is compared first, so chunks of other files do not use up the one chance. The
    // exchange lets a single chunk of rel go on to the quit; later ones return at once.
    if (done != rel || gate->used.exchange(true)) return;
    // Posted to the application's thread, because this thread is about to block.
    QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit,
                              Qt::QueuedConnection);
    std::unique_lock lock(gate->mutex);
    // If leaving has already begun, open is set and this returns without sleeping.
    gate->opened.wait(lock, [&] { return gate->open; });
  };
  return hooks;
}

}  // namespace vessik::app::tool
