/*
 * Drives a BrainSetup from the command line and prints each change as a JSON line. runBrain checks
 * all the arguments first, so a bad one ends with 2 before any op has run. BrainRunner then wraps
 * the wait and launch services to report them, builds the set-up, prints its first values and runs
 * the ops in order, while signals print the values again. With virtual time, a ManualClock is
 * moved from one due time to the next, and queued work is settled between the moves.
 */
#include "brain_command.hpp"

#include <QEventLoop>
#include <QTimer>
#include <cmath>
#include <cstdio>
#include <memory>
#include <optional>

#include "Vessik/foundation/clock.hpp"
#include "Vessik/onboarding/brain_setup.hpp"
#include "engine/core/json.hpp"
#include "event_turns.hpp"

using namespace vessik;
using namespace vessik::app;

namespace {

namespace bs = agent::brain_setup;

// seconds is read only for "wait" and kind only for "until"; the defaults let the other ops be
// built from a name alone.
struct BrainOp {
  std::string name;
  double seconds = 0;
  std::string kind{};
};

// In seconds. It also caps "wait" at 600 * 100 = 60000 s, whose 60000000 ms still fit the int
// given to the timer.
constexpr double untilLimit = 600;

bool isKindName(const std::string& text) {
  // Counts from 0 to ollamaReady, so the kinds must be numbered without gaps and ollamaReady must
  // stay last; "until" would refuse a kind added after it.
  for (int k = 0; k <= static_cast<int>(bs::State::Kind::ollamaReady); ++k)
    if (bs::kindName(static_cast<bs::State::Kind>(k)) == text) return true;
  return false;
}

void brainPrint(const json::Value& value) {
  std::printf("%s\n", json::writeLine(value).c_str());
  std::fflush(stdout);
}

class BrainRunner {
 public:
  BrainRunner(BrainSetupServices services, bool virtualTime) {
    if (virtualTime) {
      virtual_ = std::make_unique<ManualClock>(Clock::system().now());
      services.clock = virtual_.get();
    }
    // Set before the set-up is built, because the wrapped services print times measured from it.
    start_ = clock().now().secondsSince1970;
    services.onWait = [this](double seconds) { line("wait", seconds); };
    // The given launcher is copied before the member is replaced; the wrapper would otherwise call
    // itself. The line is printed first, so it appears even if the launch throws.
    auto launch = services.launch;
    if (!launch) launch = [](const std::vector<std::string>& argv) { launchDetached(argv); };
    services.launch = [this, launch](const std::vector<std::string>& argv) {
      json::Value list = json::Value::array();
      for (const auto& arg : argv) list.push_back(arg);
      line("launch", list);
      launch(argv);
    };
    brain_ = std::make_unique<BrainSetup>(std::move(services));
    for (auto signal :
         {&BrainSetup::stateChanged, &BrainSetup::ollamaModelChanged, &BrainSetup::pullingChanged})
      QObject::connect(brain_.get(), signal, [this] { printValues(); });
    // The signals were connected after construction, so the starting values have to be printed by
    // hand.
    printValues();
  }

  int run(const std::vector<BrainOp>& ops) {
    for (const auto& op : ops) {
      if (op.name == "check") {
        brain_->check();
        settle();
      } else if (op.name == "open") {
        brain_->openOllama();
        settle();
      } else if (op.name == "download") {
        // Doesn't settle as check and open do, so the next op begins right after the download is
        // asked for.
        brain_->startDownload();
      } else if (op.name == "wait") {
        waitFor(op.seconds);
      } else if (op.name == "until" && !until(op.kind)) {
        line("gaveUp", op.kind);
        return 1;
      }
    }
    return 0;
  }

 private:
  Clock& clock() const { return virtual_ ? *virtual_ : Clock::system(); }
  double t() const { return std::round((clock().now().secondsSince1970 - start_) * 1000) / 1000; }

  void line(const char* key, json::Value value) {
    json::Value out = json::Value::object();
    out["t"] = t();
    out[key] = std::move(value);
    brainPrint(out);
  }

  void printValues() {
    json::Value out = json::Value::object();
    out["t"] = t();
    out["state"] = bs::toJson(brain_->stateValue());
    out["ollamaModel"] =
        brain_->ollamaModel() ? json::Value(*brain_->ollamaModel()) : json::Value();
    out["pulling"] = brain_->pulling();
    brainPrint(out);
  }

  /// Runs queued calls until no transfer is in flight.
  void settle() {
    // This pass comes before the first count, so that calls already queued can start their work
    // and be counted.
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    while (brain_->pendingWork() > 0) handleEventsWithin(50);
  }

  void waitFor(double seconds) {
    if (!virtual_) {
      QEventLoop loop;
      QTimer::singleShot(static_cast<int>(seconds * 1000), &loop, &QEventLoop::quit);
      loop.exec();
      return;
    }
    // The end is fixed once and time moves in steps: a wait of 10 with timers due at 3 and 8
    // advances by 3, 5 and then 2.
    const double end = virtual_->now().secondsSince1970 + seconds;
    for (;;) {
      settle();
      const auto due = virtual_->nextDue();
      if (!due || due->secondsSince1970 > end) break;
      virtual_->advance(due->secondsSince1970 - virtual_->now().secondsSince1970);
    }
    virtual_->advance(end - virtual_->now().secondsSince1970);
    settle();
  }

  bool until(const std::string& kind) {
    auto reached = [&] { return bs::kindName(brain_->stateValue().kind) == kind; };
    const double end = clock().now().secondsSince1970 + untilLimit;
    if (!virtual_) {
      QEventLoop loop;
      QTimer limit;
      limit.setSingleShot(true);
      QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
      // The loop is the context object, so the connection ends with it; the lambda refers to
      // locals that go at the same time.
      QObject::connect(brain_.get(), &BrainSetup::stateChanged, &loop, [&] {
        if (reached()) loop.quit();
      });
      // A state already reached may send no further signal, so it is tested before the loop is
      // entered.
      if (!reached()) {
        limit.start(static_cast<int>(untilLimit * 1000));
        loop.exec();
      }
      return reached();
    }
    for (;;) {
      settle();
      if (reached()) return true;
      const auto due = virtual_->nextDue();
      if (!due || due->secondsSince1970 > end) {
        // Time still moves to the limit, so an until begun at t 5 reports gaveUp at t 605.
        virtual_->advance(end - virtual_->now().secondsSince1970);
        return false;
      }
      virtual_->advance(due->secondsSince1970 - virtual_->now().secondsSince1970);
    }
  }

  // Declared before brain_ and so destroyed after it, since the set-up holds a bare pointer to
  // this clock.
  std::unique_ptr<ManualClock> virtual_;
  double start_ = 0;
  std::unique_ptr<BrainSetup> brain_;
};

}  // namespace

int runBrain(const std::vector<std::string>& args, QCoreApplication& app) {
  (void)app;
  BrainSetupServices services;
  bool virtualTime = false;
  std::vector<BrainOp> ops;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    auto value = [&]() -> std::optional<std::string> {
      if (i + 1 >= args.size()) return std::nullopt;
      return args[++i];
    };
    if (a == "--server") {
      auto url = value();
      if (!url || !agent::HttpUrl::parse(*url)) return 2;
      services.server = *url;
    } else if (a == "--app") {
      auto path = value();
      if (!path) return 2;
      services.findServerApp = [path] { return path; };
    } else if (a == "--no-app") {
      services.findServerApp = [] { return std::optional<std::string>(); };
    } else if (a == "--on-device") {
      services.onDeviceAvailable = [] { return true; };
    } else if (a == "--virtual-time") {
      virtualTime = true;
    } else if (a == "check" || a == "open" || a == "download") {
      ops.push_back({a});
    } else if (a == "wait") {
      auto text = value();
      if (!text) return 2;
      char* end = nullptr;
      const double seconds = std::strtod(text->c_str(), &end);
      // Refuses text without a number, text after it ("5s"), negatives and values over the cap;
      // `!(seconds >= 0)` also catches NaN.
      if (end == text->c_str() || *end != '\0' || !(seconds >= 0) || seconds > untilLimit * 100)
        return 2;
      ops.push_back({a, seconds});
    } else if (a == "until") {
      auto kind = value();
      if (!kind || !isKindName(*kind)) return 2;
      ops.push_back({a, 0, *kind});
    } else {
      return 2;
    }
  }
  if (ops.empty()) return 2;
  BrainRunner runner(std::move(services), virtualTime);
  return runner.run(ops);
}
