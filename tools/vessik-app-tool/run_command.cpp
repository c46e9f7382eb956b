#include "run_command.hpp"

#include <QElapsedTimer>
#include <QTimer>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>

#include "Vessik/devices/drive_use.hpp"
#include "Vessik/foundation/card_shelf.hpp"
#include "Vessik/foundation/run_store.hpp"
#include "Vessik/foundation/sleep_assertion.hpp"
#include "Vessik/run/run_model.hpp"
#include "engine/core/json.hpp"
#include "engine/devices/disk_inspector.hpp"
#include "engine/devices/media_capture_dates.hpp"
// Qt's emit keyword would clash with the engine's parameters of that name; nothing here emits.
#undef emit
#include "engine/vessik_engine.hpp"

using namespace vessik;
using namespace vessik::app;

namespace {

QElapsedTimer started;

void printLine(const char* kind, json::Value value) {
  json::Value line = json::Value::object();
  line["t"] = static_cast<double>(started.elapsed()) / 1000.0;
  line[kind] = std::move(value);
  std::printf("%s\n", json::writeLine(line).c_str());
  std::fflush(stdout);
}

/// Prints notifications instead of posting them; ejects by answering as told.
class ToolDesktop : public Desktop {
 public:
  ToolDesktop(bool active, bool ejectFails) : active_(active), ejectFails_(ejectFails) {}
  void notify(const std::string& title, const std::string& body) override {
    post({"", title, body, false});
  }
  void post(const Notification& note) override {
    json::Value value = json::Value::object();
    value["id"] = note.id;
    value["title"] = note.title;
    value["body"] = note.body;
    value["sound"] = note.sound;
    printLine("notification", value);
  }
  void reveal(const std::vector<std::filesystem::path>&) override {}
  void open(const std::filesystem::path&) override {}
  std::optional<std::string> eject(const std::filesystem::path&) override {
    return ejectFails_ ? std::optional<std::string>("asked to fail") : std::nullopt;
  }
  bool appActive() const override { return active_; }

 private:
  bool active_;
  bool ejectFails_;
};

class ToolBell : public Bell {
 public:
  void ring(bool, int strikes) override {
    json::Value value = json::Value::object();
    value["stamp"] = true;
    value["strikes"] = strikes;
    printLine("bell", value);
  }
};

/// This computer's disks, but the card and each drive folder count as disks of their own, so a
/// fixture made in one temporary folder is carried like a card to separate drives.
class FixtureInspector : public DiskInspector {
 public:
  void add(const std::filesystem::path& folder, std::string id) {
    disks_.push_back({folder, std::move(id)});
  }
  std::optional<std::string> deviceID(const std::filesystem::path& path) const override {
    const std::string text = path.lexically_normal().string();
    for (const auto& [folder, id] : disks_) {
      const std::string root = folder.lexically_normal().string();
      if (text == root || text.rfind(root + "/", 0) == 0) return id;
    }
    return DiskInspector::deviceID(path);
  }

 private:
  std::vector<std::pair<std::filesystem::path, std::string>> disks_;
};

const char* stageName(Stage stage) {
  switch (stage) {
    case Stage::idle:
      return "idle";
    case Stage::checkIn:
      return "checkIn";
    case Stage::plan:
      return "plan";
    case Stage::carry:
      return "carry";
    case Stage::recount:
      return "recount";
    case Stage::done:
      return "done";
    case Stage::blocked:
      return "blocked";
  }
  return "";
}

}  // namespace

int runRun(const std::vector<std::string>& args, QCoreApplication& app) {
  std::optional<std::filesystem::path> cardDir, storeDir;
  std::string cardName;
  std::vector<CopyTarget> targets;
  int copies = 0;
  bool go = false, active = false, ejectFails = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    auto value = [&]() -> std::optional<std::string> {
      if (i + 1 >= args.size()) return std::nullopt;
      return args[++i];
    };
    if (arg == "--go") {
      go = true;
    } else if (arg == "--active") {
      active = true;
    } else if (arg == "--eject-fails") {
      ejectFails = true;
    } else if (arg == "--card" || arg == "--card-name" || arg == "--drive" || arg == "--copies" ||
               arg == "--store") {
      const std::optional<std::string> text = value();
      if (!text) return 2;
      if (arg == "--card") cardDir = std::filesystem::absolute(*text);
      if (arg == "--card-name") cardName = *text;
      if (arg == "--store") storeDir = std::filesystem::absolute(*text);
      if (arg == "--copies") copies = std::atoi(text->c_str());
      if (arg == "--drive") {
        const auto equals = text->find('=');
        if (equals == std::string::npos || equals == 0) return 2;
        CopyTarget target;
        target.label = text->substr(0, equals);
        target.url = std::filesystem::absolute(text->substr(equals + 1));
        targets.push_back(target);
      }
    } else {
      return 2;
    }
  }
  if (!cardDir || targets.empty()) return 2;
  if (!storeDir) storeDir = std::filesystem::temp_directory_path() / "vessik-app-tool-run";
  std::error_code error;
  std::filesystem::create_directories(*storeDir / "Journal", error);

  started.start();
  auto inspector = std::make_shared<FixtureInspector>();
  inspector->add(*cardDir, "fixture:card");
  for (const CopyTarget& target : targets) inspector->add(target.url, "fixture:" + target.label);
  auto engine = std::make_shared<VessikEngine>(inspector, std::make_shared<MediaCaptureDates>(),
                                               *storeDir / "Journal");
  std::unique_ptr<RunStore> store = RunStore::load(*storeDir / "runs.json");
  CardShelf shelf;
  DriveUse drives;
  SleepAssertion awake;
  RunModel::Services services;
  services.jobs = EngineJobs::of(engine);
  services.store = store.get();
  services.shelf = &shelf;
  services.desktop = std::make_shared<ToolDesktop>(active, ejectFails);
  services.bell = std::make_shared<ToolBell>();
  services.sleep = &awake;
  services.driveUse = &drives;
  RunModel model(services);

  QObject::connect(&model, &RunModel::fieldChanged, &app, [&](RunModel::Field field) {
    const RunState& s = model.state();
    if (field == RunModel::Field::stage) printLine("stage", stageName(s.stage));
    if (field == RunModel::Field::toast)
      printLine("toast", s.toast ? json::Value(*s.toast) : json::Value());
  });

  MountedVolume card;
  card.url = *cardDir;
  card.name = cardName.empty() ? cardDir->filename().string() : cardName;
  card.isCard = true;
  model.set(RunModel::Field::card, &RunState::card, std::optional<MountedVolume>{card});
  model.set(RunModel::Field::cameraName, &RunState::cameraName, std::string("Camera"));
  model.set(RunModel::Field::targets, &RunState::targets, targets);
  model.setCopyCount(copies > 0 ? copies : static_cast<int>(targets.size()));
  model.setRemember(false);
  model.setStage(Stage::plan);
  model.startPlan(true);

  // The go card's carry, the first time the plan stands with no plan running.
  bool carried = false;
  auto finished = [&] {
    const RunState& s = model.state();
    if (s.stage == Stage::done || s.stage == Stage::blocked) return true;
    return !s.planning && s.stage == Stage::plan && (s.blockedError || (!go && s.report));
  };
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, &app, [&] {
    const RunState& s = model.state();
    if (go && !carried && s.stage == Stage::plan && !s.planning && s.report) {
      carried = true;
      model.carry();
      // The carry refused (a copy's drive missing, a question open): nothing more will happen.
      if (model.state().stage == Stage::plan) app.quit();
    }
    if (finished()) app.quit();
  });
  poll.start(10);
  app.exec();
  // The bell's and the toast's timers have their turn before the end is printed.
  QTimer::singleShot(2500, &app, &QCoreApplication::quit);
  app.exec();

  const RunState& s = model.state();
  json::Value end = json::Value::object();
  end["stage"] = stageName(s.stage);
  if (s.report) {
    json::Value report = json::Value::object();
    report["media"] = s.report->media;
    report["wouldCopy"] = s.report->wouldCopy;
    report["alreadySafe"] = s.report->alreadySafe;
    end["report"] = report;
  }
  if (s.blockedError) {
    json::Value problem = json::Value::object();
    problem["code"] = s.blockedError->code;
    problem["message"] = s.blockedError->message;
    end["blockedError"] = problem;
  }
  if (s.summary) end["summary"] = toJson(*s.summary);
  printLine("end", end);
  return 0;
}
