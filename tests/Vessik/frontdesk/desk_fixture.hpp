#pragma once
// A front desk over a made-up mount table, a real history and shelf, a manual clock, fake engine
// jobs (or the real engine) and a desktop that records ejects.

#include <QCoreApplication>
#include <map>
#include <memory>

#include "Vessik/foundation/card_shelf.hpp"
#include "Vessik/foundation/demo_trace.hpp"
#include "Vessik/foundation/run_store.hpp"
#include "Vessik/foundation/sleep_assertion.hpp"
#include "Vessik/frontdesk/front_desk_model.hpp"
#include "app_test.hpp"
#include "fake_mounts.hpp"
#include "fake_services.hpp"

namespace vessik::app::test {

class DeskFixture {
 public:
  /// systemSleep: the desk keeps the computer awake on the system bus; otherwise on no bus at all.
  explicit DeskFixture(std::shared_ptr<EngineJobs> engineJobs = nullptr, bool systemSleep = false)
      : noBus(QDBusConnection(QStringLiteral("vessik-test-no-bus"))),
        mounts(folders.path("mounts")),
        store(RunStore::load(folders.path("store/runs.json"))),
        shelf(std::make_unique<CardShelf>(clock)),
        trace(std::make_unique<DemoTrace>(false, clock)),
        jobs(std::make_shared<FakeJobs>()),
        desktop(std::make_shared<FakeDesktop>()) {
    FrontDeskModel::Services services;
    services.volumes = mounts.watcher.get();
    services.store = store.get();
    services.shelf = shelf.get();
    services.trace = trace.get();
    services.jobs = engineJobs ? engineJobs : jobs;
    services.clock = &clock;
    services.desktop = desktop;
    if (!systemSleep) services.sleep = &noBus;
    services.identifyCamera = [this](const MountedVolume& volume) {
      auto it = cameras.find(volume.name);
      return it == cameras.end() ? CardCamera{} : it->second;
    };
    // Comparisons and ejects run at once on the GUI thread; their answers still come queued.
    services.background = [](std::function<void()> work) { work(); };
    services.thisComputer = [this] {
      return CopyTarget{"This computer", folders.path("Videos/Vessik"), std::nullopt, std::nullopt,
                        ""};
    };
    desk = std::make_unique<FrontDeskModel>(services);
    desk->onCheckIn = [this](const MountedVolume& card, bool autopilot) {
      handedOff.push_back({card.name, autopilot});
    };
  }

  /// Lets queued answers run.
  void settle() {
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  }

  /// Starts the desk and runs its opening to the end.
  void open() {
    desk->start();
    clock.advance(5);
    settle();
  }

  /// Answers the newest plan of the card named so.
  void answer(const std::string& name, int wouldCopy, int alreadySafe) {
    for (auto it = jobs->plans.rbegin(); it != jobs->plans.rend(); ++it) {
      if (it->request.source.filename() != name) continue;
      PlanReport report;
      report.wouldCopy = wouldCopy;
      report.alreadySafe = alreadySafe;
      report.media = wouldCopy + alreadySafe;
      it->push(EngineEvent::plan(report));
      it->finish();
      settle();
      return;
    }
    QFAIL(("no plan for " + name).c_str());
  }

  const FrontDeskModel::Guest* guest(const std::string& name) const {
    for (const auto& g : desk->guests())
      if (g.volume.name == name) return &g;
    return nullptr;
  }

  TestFolders folders;
  ManualClock clock;
  SleepAssertion noBus;
  FakeMounts mounts;
  std::unique_ptr<RunStore> store;
  std::unique_ptr<CardShelf> shelf;
  std::unique_ptr<DemoTrace> trace;
  std::shared_ptr<FakeJobs> jobs;
  std::shared_ptr<FakeDesktop> desktop;
  std::map<std::string, CardCamera> cameras;  // by volume name
  std::vector<std::pair<std::string, bool>> handedOff;
  std::unique_ptr<FrontDeskModel> desk;
};

}  // namespace vessik::app::test
