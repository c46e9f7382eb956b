/*
 * Drives the onboarding model through steps given as arguments and prints its fields as a JSON
 * line after each. runOnboarding() checks the arguments first, sets up a private D-Bus if asked,
 * then hands the ops to an OnboardingRunner. The runner owns the clock, store, brain setup and
 * model, and wires the model's services to itself. An op is applied, settle() waits for pending
 * notification answers, and the fields are printed and kept in last_, against which waitFor()
 * reports changes as it moves the clock.
 */
#include "onboarding_command.hpp"

#include <QDBusConnection>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <thread>

#include "Vessik/foundation/clock.hpp"
#include "Vessik/foundation/setup_store.hpp"
#include "Vessik/foundation/store_folder.hpp"
#include "Vessik/onboarding/brain_setup.hpp"
#include "Vessik/onboarding/onboarding_fields.hpp"
#include "Vessik/onboarding/onboarding_model.hpp"
#include "engine/core/json.hpp"
#include "event_turns.hpp"
#include "private_bus.hpp"

using namespace vessik;
using namespace vessik::app;

/// org.freedesktop.Notifications that answers the request and nothing else.
class ToolNotificationServer : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
 public Q_SLOTS:
  // Qt sends the return value first and the reference parameters after it, so the reply reads
  // name, vendor, version, spec version.
  QString GetServerInformation(QString& vendor, QString& version, QString& spec) {
    vendor = "vessik-app-tool";
    version = "1";
    spec = "1.2";
    return "fake";
  }
};

namespace {

void onboardingPrint(const json::Value& value) {
  std::printf("%s\n", json::writeLine(value).c_str());
  std::fflush(stdout);
}

struct OnboardingOp {
  std::string name;
  std::string arg{};
  int by = 0;
  double seconds = 0;
};

class OnboardingRunner {
 public:
  // Builds the model last, since its services capture this and use members set up before it. The
  // clock starts at the system's time but moves on only when waitFor() advances it.
  OnboardingRunner(const std::filesystem::path& store, std::optional<BrainSetup::State> brainState,
                   std::vector<MountedVolume> volumes)
      : clock_(Clock::system().now()),
        store_(SetupStore::load(store / "setup.json")),
        volumes_(std::move(volumes)) {
    start_ = clock_.now().secondsSince1970;
    BrainSetupServices brainServices;
    brainServices.clock = &clock_;
    brain_ = std::make_unique<BrainSetup>(std::move(brainServices));
    if (brainState) brain_->hold(*brainState, std::nullopt);
    OnboardingServices s;
    s.clock = &clock_;
    // Bell and opened lines are printed the moment the model asks, so they come before the line of
    // the op under way.
    s.ring = [this](bool stamp, int strikes) {
      json::Value bell = json::Value::object();
      bell["stamp"] = stamp;
      bell["strikes"] = strikes;
      line("bell", bell);
    };
    s.openSettings = [this](const QString& address) { line("opened", address.toStdString()); };
    s.volumes = [this] { return volumes_; };
    // Each asynchronous probe is counted, so an op's line waits for its answer.
    s.background = [this](std::function<void()> work) {
      threads_.push_back(
          std::make_unique<std::jthread>([this, work = std::move(work)] { work(); }));
    };
    s.notificationStatus = [this](std::function<void(AccessState)> done) {
      // Counted up before the request and down before done, so a further request made inside done
      // keeps settle() waiting.
      ++waiting_;
      notificationStatus([this, done = std::move(done)](AccessState state) {
        --waiting_;
        done(state);
      });
    };
    s.requestNotifications = [this](std::function<void(AccessState)> done) {
      ++waiting_;
      requestNotifications([this, done = std::move(done)](AccessState state) {
        --waiting_;
        done(state);
      });
    };
    model_ = std::make_unique<OnboardingModel>(*store_, *brain_, s);
    QObject::connect(model_.get(), &OnboardingModel::volumeAccessChanged,
                     [this] { listed_ = true; });
    last_ = fields();
  }

  ~OnboardingRunner() {
    // The model goes first, while the clock, store and brain it uses still exist.
    model_.reset();
    threads_.clear();  // joins: a listing never outlives the tool
  }

  // Step and row names are dereferenced without a test because runOnboarding() has refused unknown
  // ones; ops from elsewhere need the same checks. A line is printed after an op whether or not
  // anything changed.
  int run(const std::vector<OnboardingOp>& ops) {
    for (const OnboardingOp& op : ops) {
      OnboardingModel& m = *model_;
      if (op.name == "ring")
        m.ringBell();
      else if (op.name == "forward")
        m.forward();
      else if (op.name == "back")
        m.back();
      else if (op.name == "skip")
        m.skip();
      else if (op.name == "go")
        m.go(*stepNamed(op.arg));
      else if (op.name == "rules")
        m.useRules();
      else if (op.name == "finish")
        m.finish();
      else if (op.name == "name")
        m.setName(QString::fromStdString(op.arg));
      else if (op.name == "cycle")
        m.cycle(*suitRowNamed(op.arg), op.by);
      else if (op.name == "focus")
        m.moveFocus(op.by);
      else if (op.name == "outfit")
        m.setOutfit(QString::fromStdString(op.arg));
      else if (op.name == "shuffle")
        m.shuffle();
      else if (op.name == "camera")
        m.toggleCamera(QString::fromStdString(op.arg));
      else if (op.name == "allow-volumes") {
        // Cleared first so that an earlier answer doesn't count; the access is likewise read
        // before allowVolumes() can change it.
        listed_ = false;
        const bool lists = m.volumeAccess() == AccessState::unknown ||
                           m.volumeAccess() == AccessState::onFirstCard;
        // A threads_ larger than joined_ means a thread was started since the last allow-volumes
        // op. On the first such op, 1 > 0 keeps the loop going until volumeAccessChanged; if no
        // thread was started, 0 > 0 skips the wait.
        m.allowVolumes();
        // A listing answers through the event loop; wait for it (or for no listing at all).
        while (lists && !listed_ && threads_.size() > joined_) {
          handleEventsWithin(50);
        }
        // Marks the threads as accounted for; the joining itself waits for the destructor.
        joined_ = threads_.size();
      } else if (op.name == "allow-notifications")
        m.allowNotifications();
      else if (op.name == "look-notifications")
        m.lookAtNotifications();
      else if (op.name == "wait")
        waitFor(op.seconds);
      settle();
      json::Value out = fields();
      last_ = out;
      json::Value head = json::Value::object();
      head["op"] = op.name;
      head["t"] = t();
      for (auto it = out.begin(); it != out.end(); ++it) head[it.key()] = it.value();
      onboardingPrint(head);
    }
    return 0;
  }

 private:
  // Rounded to milliseconds to drop the noise of subtracting two large numbers: 0.2504 becomes
  // 0.25.
  double t() const { return std::round((clock_.now().secondsSince1970 - start_) * 1000) / 1000; }
  json::Value fields() const { return onboardingFields(*model_); }

  void line(const char* key, json::Value value) {
    json::Value out = json::Value::object();
    out["t"] = t();
    out[key] = std::move(value);
    onboardingPrint(out);
  }

  // Delivers events already queued, then waits for the counted notification requests. There is no
  // time limit, so a request must call its callback for the tool to go on.
  void settle() {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    while (waiting_ > 0) handleEventsWithin(50);
  }

  void changed() {
    const json::Value now = fields();
    json::Value diff = json::Value::object();
    // A key that has gone from the fields is not reported. With a=1, b=2 before and a=1, b=3 now,
    // the line holds b alone; no difference prints nothing.
    for (auto it = now.begin(); it != now.end(); ++it)
      if (!last_.contains(it.key()) || last_[it.key()] != it.value()) diff[it.key()] = it.value();
    last_ = now;
    if (!diff.empty()) line("changed", diff);
  }

  // Steps from timer to timer so changes at different times get their own lines. Waiting 10 with
  // timers due at 3 and 7 advances by 3, 4 and then 3. The next due time is read afresh each turn,
  // as a timer may set another, and one due exactly at the end is still handled in the loop.
  void waitFor(double seconds) {
    const double end = clock_.now().secondsSince1970 + seconds;
    for (;;) {
      const auto due = clock_.nextDue();
      if (!due || due->secondsSince1970 > end) break;
      // One timer at a time, each with its own line.
      clock_.advance(due->secondsSince1970 - clock_.now().secondsSince1970);
      changed();
    }
    clock_.advance(end - clock_.now().secondsSince1970);
  }

  ManualClock clock_;
  double start_ = 0;
  std::unique_ptr<SetupStore> store_;
  std::unique_ptr<BrainSetup> brain_;
  std::vector<MountedVolume> volumes_;
  std::vector<std::unique_ptr<std::jthread>> threads_;
  std::size_t joined_ = 0;
  bool listed_ = false;
  int waiting_ = 0;
  std::unique_ptr<OnboardingModel> model_;
  json::Value last_;
};

// Turns {"path":"/media/CARD"} into a volume named CARD with both flags false. For "/" the name is
// empty, as the path has no last part. One bad entry refuses the whole list, and so does an
// exception while reading it.
std::optional<std::vector<MountedVolume>> volumesFrom(const std::string& text) {
  try {
    const json::Value list = json::parse(text);
    if (!list.is_array()) return std::nullopt;
    std::vector<MountedVolume> volumes;
    for (const json::Value& v : list) {
      if (!v.is_object() || !v.contains("path") || !v["path"].is_string()) return std::nullopt;
      MountedVolume volume;
      volume.url = v["path"].get<std::string>();
      volume.name = volume.url.filename().string();
      volume.isEjectable = v.value("ejectable", false);
      volume.isInternal = v.value("internal", false);
      volume.isRoot = volume.url == "/";
      volumes.push_back(volume);
    }
    return volumes;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

bool parseInt(const std::string& text, int& value) {
  char* end = nullptr;
  const long v = std::strtol(text.c_str(), &end, 10);
  // strtol() clamps a number too large for long, so the range check refuses that as well; the
  // range also keeps the cast to int exact.
  if (end == text.c_str() || *end != '\0' || v < -1000 || v > 1000) return false;
  value = static_cast<int>(v);
  return true;
}

}  // namespace

// Returns 2 for a bad argument, 1 when the private bus can't be set up, otherwise the runner's
// result. Options and ops may be mixed, but options are settled before the first op runs.
int runOnboarding(const std::vector<std::string>& args, QCoreApplication& app) {
  (void)app;
  std::filesystem::path store = storeFolder();
  std::optional<BrainSetup::State> brain;
  std::vector<MountedVolume> volumes;
  std::optional<std::string> notify;
  std::vector<OnboardingOp> ops;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Moves i on to the value, while a still refers to the option's own text.
    auto value = [&]() -> std::optional<std::string> {
      if (i + 1 >= args.size()) return std::nullopt;
      return args[++i];
    };
    std::optional<std::string> v;
    if (a == "--store") {
      if (!(v = value())) return 2;
      store = *v;
    } else if (a == "--brain") {
      if (!(v = value())) return 2;
      try {
        // A bare case name may come without its quotes.
        const json::Value parsed =
            v->starts_with('{') || v->starts_with('"') ? json::parse(*v) : json::Value(*v);
        brain = agent::brain_setup::stateFromJson(parsed);
      } catch (const std::exception&) {
        brain.reset();
      }
      if (!brain) return 2;
    } else if (a == "--volumes") {
      if (!(v = value())) return 2;
      auto list = volumesFrom(*v);
      if (!list) return 2;
      volumes = *list;
    } else if (a == "--notify") {
      if (!(v = value()) || (*v != "present" && *v != "absent")) return 2;
      notify = *v;
    } else if (a == "ring" || a == "forward" || a == "back" || a == "skip" || a == "rules" ||
               a == "finish" || a == "shuffle" || a == "allow-volumes" ||
               a == "allow-notifications" || a == "look-notifications") {
      ops.push_back({a});
    } else if (a == "go") {
      if (!(v = value()) || !stepNamed(*v)) return 2;
      ops.push_back({a, *v});
    } else if (a == "name" || a == "camera") {
      if (!(v = value())) return 2;
      ops.push_back({a, *v});
    } else if (a == "outfit") {
      if (!(v = value()) || !outfitNamed(*v)) return 2;
      ops.push_back({a, *v});
    } else if (a == "cycle") {
      auto row = value();
      auto by = value();
      OnboardingOp op{a, row.value_or("")};
      if (!row || !by || !suitRowNamed(*row) || !parseInt(*by, op.by)) return 2;
      ops.push_back(op);
    } else if (a == "focus") {
      OnboardingOp op{a};
      if (!(v = value()) || !parseInt(*v, op.by)) return 2;
      ops.push_back(op);
    } else if (a == "wait") {
      if (!(v = value())) return 2;
      char* end = nullptr;
      const double seconds = std::strtod(v->c_str(), &end);
      // Written as !(seconds >= 0) because NaN fails that comparison, so "nan" is refused along
      // with negatives.
      if (end == v->c_str() || *end != '\0' || !(seconds >= 0) || seconds > 86400) return 2;
      ops.push_back({a, {}, 0, seconds});
    } else {
      return 2;
    }
  }
  if (ops.empty()) return 2;
  tool::PrivateBus bus;
  ToolNotificationServer server;
  if (notify) {
    const QString address = bus.start();
    if (address.isEmpty()) {
      std::fprintf(stderr, "vessik-app-tool: no private dbus-daemon here\n");
      return 1;
    }
    // The app's session bus is this one from its first use on.
    qputenv("DBUS_SESSION_BUS_ADDRESS", address.toUtf8());
    // For "absent" the bus runs but this tool registers nothing on it. The server gets a named
    // connection of its own, apart from the session bus connection.
    if (*notify == "present") {
      QDBusConnection own = QDBusConnection::connectToBus(address, "notification server");
      if (!own.registerService("org.freedesktop.Notifications") ||
          !own.registerObject("/org/freedesktop/Notifications", &server,
                              QDBusConnection::ExportAllSlots))
        return 1;
    }
  }
  int status = 0;
  {
    OnboardingRunner runner(store, brain, volumes);
    status = runner.run(ops);
  }
  // Comes after the block, so the runner is gone before the server's connection closes.
  if (notify) QDBusConnection::disconnectFromBus("notification server");
  return status;
}

#include "onboarding_command.moc"
