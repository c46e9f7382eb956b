// The mirror's costs on the GUI thread. Not a CTest test.
//   app_bench_mirror [FILES]   (FILES for the real comparison, default 20000)
// 1. A comparison sending 200,000 progress reports over 2 s: how many reach the GUI thread
//    (aim: at most 8 plus the final one).
// 2. A real comparison of FILES small files on this disk under a 5 ms GUI heartbeat: its time
//    and the heartbeat's worst lateness (aim: never 50 ms late).
// 3. The sheet's values over 200,000 missing files in 20,000 folders: the first reading, which
//    groups the folders, and the worst of the later ones (aim: 1 ms).

#include <QCoreApplication>
#include <QDBusConnection>
#include <QMetaProperty>
#include <QTemporaryDir>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <thread>

#include "Vessik/devices/drive_use.hpp"
#include "Vessik/foundation/demo_trace.hpp"
#include "Vessik/foundation/sleep_assertion.hpp"
#include "Vessik/mirror/mirror_model.hpp"
#include "Vessik/mirror/qml/fake_mirror_model.hpp"
#include "engine/vessik_engine.hpp"
#include "fake_services.hpp"

using namespace vessik;
using namespace vessik::app;
using Steady = std::chrono::steady_clock;

namespace {

// Measures what the mirror costs the GUI thread in three independent parts, each printing its own
// line. The first two drive a real MirrorModel: they set both sides, call compare and then run the
// event loop by hand until no work is pending, once over a scripted flood of progress and once
// over the engine and real files. The third starts no comparison; it hands a finished plan to the
// sheet's fake model and times the reading of each property. All elapsed times come from one
// steady clock.
double msSince(Steady::time_point start) {
  return std::chrono::duration<double, std::milli>(Steady::now() - start).count();
}

// Answers every lookup with nothing, so the real comparison runs without capture dates, places or
// cameras.
struct NoDates : CaptureDateProvider {
  std::optional<Date> captureDate(const std::filesystem::path&) const override { return {}; }
  std::optional<std::string> place(const std::filesystem::path&) const override { return {}; }
  std::optional<CameraMake> cameraMake(const std::filesystem::path&) const override { return {}; }
};

/// A model over fakes, with a trace, keep-awake and drive use of its own.
struct Bench {
  // Comes first because the trace below is built on its clock.
  test::FakeServices fakes;
  DemoTrace trace{false, fakes.clock};
  DriveUse driveUse{[](const std::filesystem::path& p) { return p.string(); }};
  // A connection name that was never registered gives a disconnected bus, so the bench does not
  // depend on a desktop session.
  SleepAssertion sleep{QDBusConnection(QStringLiteral("no-bus"))};

  // The services hold raw pointers into this Bench, so it must outlive the model built from them;
  // both callers declare it first. Without jobs of its own, a caller gets the scripted fake ones.
  MirrorModel::Services services(std::shared_ptr<EngineJobs> jobs = nullptr) {
    MirrorModel::Services s;
    s.trace = &trace;
    s.jobs = jobs ? std::move(jobs) : fakes.jobs;
    s.clock = &fakes.clock;
    s.sleep = &sleep;
    s.driveUse = &driveUse;
    s.inspector = fakes.inspector;
    s.desktop = fakes.desktop;
    s.assistant = fakes.assistant;
    return s;
  }
};

// Turns the event loop on the calling thread, which lets timers fire and queued results arrive,
// and returns only once the model reports no pending work.
void settle(const MirrorModel& model) {
  while (model.pendingWork() > 0)
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
}

void progressReports() {
  Bench bench;
  constexpr int reports = 200'000;
  bench.fakes.jobs->compareScript = [](const Destination&, const Destination&, RunControl&,
                                       const std::function<void(const MirrorProgress&)>& progress) {
    // Each pause aims at a moment counted from this start, not from the previous pause, so late
    // wake-ups do not add up: report 100 waits for 1 ms and report 200,000 for 2,000 ms.
    const auto start = Steady::now();
    for (int i = 1; i <= reports; ++i) {
      // 100 a millisecond for 2 s.
      if (i % 100 == 0) std::this_thread::sleep_until(start + std::chrono::milliseconds(i / 100));
      progress(MirrorProgress{"Beta", i * 100LL, reports * 100LL, i, reports});
    }
    return MirrorPlan{};
  };
  MirrorModel model(bench.services());
  int updates = 0;
  QObject::connect(&model, &MirrorModel::fieldChanged, [&](MirrorModel::Field field) {
    // Counts only changes that leave a reading in place, so the one that clears it at the end is
    // not taken for a report.
    if (field == MirrorModel::Field::reading && model.state().reading) ++updates;
  });
  // These folders need not exist, because the script answers the comparison without opening them.
  model.setFirst(CopyTarget{"Alpha", "/nowhere/alpha"});
  model.setSecond(CopyTarget{"Beta", "/nowhere/beta"});
  const auto start = Steady::now();
  model.compare();
  settle(model);
  std::printf("progress: %d reports over %.0f ms, %d reached the GUI thread (aim: 9 at most)\n",
              reports, msSince(start), updates);
}

void realComparison(int files) {
  QTemporaryDir dir;
  const std::filesystem::path root = dir.path().toStdString();
  const std::string kib(1024, 'x');
  for (int i = 0; i < files; ++i) {
    const auto folder = std::to_string(i / 100);
    for (const char* side : {"alpha", "beta"}) {
      // With 20,000 files, beta lacks 2,000, which is the number the printed line should show as
      // missing.
      if (side[0] == 'b' && i % 10 == 0) continue;  // beta lacks one file in ten
      std::filesystem::create_directories(root / side / folder);
      // The stream is a temporary that closes at the end of the statement, so each file is
      // complete on disk before the comparison starts.
      std::ofstream(root / side / folder / ("IMG_" + std::to_string(i) + ".jpg")) << kib;
    }
  }
  Bench bench;
  // Replaces the fake jobs with the real engine. Its journal folder sits beside alpha and beta, so
  // it belongs to neither compared tree.
  auto jobs = EngineJobs::of(std::make_shared<VessikEngine>(
      bench.fakes.inspector, std::make_shared<NoDates>(), root / "Journal"));
  MirrorModel model(bench.services(jobs));
  model.setFirst(CopyTarget{"Alpha", root / "alpha"});
  model.setSecond(CopyTarget{"Beta", root / "beta"});

  QTimer heartbeat;
  // Qt's default coarse timer may shift its ticks, which would show up here as lateness.
  heartbeat.setTimerType(Qt::PreciseTimer);
  double worstLateMs = 0;
  auto last = Steady::now();
  QObject::connect(&heartbeat, &QTimer::timeout, [&] {
    const auto now = Steady::now();
    // Lateness is the gap between two ticks less the 5 ms interval: ticks 17 ms apart count as 12
    // ms late.
    const double late = std::chrono::duration<double, std::milli>(now - last).count() - 5.0;
    if (late > worstLateMs) worstLateMs = late;
    last = now;
  });
  heartbeat.start(5);
  // Set again after the timer starts, so the first gap does not include the setup.
  last = Steady::now();
  const auto start = Steady::now();
  model.compare();
  settle(model);
  heartbeat.stop();
  const auto& plan = model.state().plan;
  std::printf(
      "compare: %d files a side in %.0f ms, %zu missing on Beta; heartbeat worst %.1f ms "
      "late (aim: under 50)\n",
      files, msSince(start), plan ? plan->missingOnB.size() : std::size_t(0), worstLateMs);
}

// Builds a finished comparison by hand, so that only the sheet's own work on it is timed.
void sheetValues() {
  MirrorState state;
  state.stage = MirrorStage::compared;
  state.first = CopyTarget{"Studio SSD", "/media/studio"};
  state.second = CopyTarget{"Travel Drive", "/media/travel"};
  MirrorPlan plan;
  for (int i = 0; i < 200'000; ++i) {
    // Each folder gets 10 files, but neighbours in the list never share one: Shoot 5 holds IMG_5,
    // IMG_20005 and so on. Grouping therefore cannot rely on runs of equal folders.
    plan.missingOnB.push_back(
        {"2024/Shoot " + std::to_string(i % 20'000) + "/IMG_" + std::to_string(i) + ".jpg",
         4'200'000, std::nullopt});
  }
  for (int i = 0; i < 1'000; ++i)
    plan.missingOnA.push_back({"Clips/C" + std::to_string(i) + ".mp4", 150'000'000, std::nullopt});
  // The totals equal the lengths of the two missing lists, so the sides have no file in common.
  plan.filesOnA = 200'000;
  plan.filesOnB = 1'000;
  state.plan = std::move(plan);
  FakeMirrorModel view;
  // The volume keys must be the same paths as the two targets in the state, so that each side's
  // free space can be found.
  view.setFixture(
      {{"volumes", QVariantMap{{"/media/studio", QVariantMap{{"free", 5e11}, {"total", 1e12}}},
                               {"/media/travel", QVariantMap{{"free", 5e11}, {"total", 1e12}}}}}});
  view.setState(std::move(state));

  // Every value the sheet binds, and both cards folded, each timed alone.
  std::vector<std::pair<std::string, std::function<void()>>> values;
  const QMetaObject* meta = view.metaObject();
  // Starting at the offset leaves out inherited properties, so a property added to this class is
  // timed without a change here.
  for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i)
    values.emplace_back(meta->property(i).name(),
                        [&view, p = meta->property(i)] { (void)p.read(&view); });
  for (int side : {1, 2})
    values.emplace_back("card " + std::to_string(side),
                        [&view, side] { (void)view.card(side, 0); });
  // This pass runs before anything else has read the view, so it carries the one-time grouping;
  // the 50 rounds below show the cost once that is done.
  auto start = Steady::now();
  for (const auto& value : values) value.second();
  const double first = msSince(start);
  double worst = 0, all = 0;
  std::string slowest;
  for (int round = 0; round < 50; ++round) {
    const auto began = Steady::now();
    for (const auto& [name, read] : values) {
      start = Steady::now();
      read();
      if (msSince(start) > worst) {
        worst = msSince(start);
        slowest = name;
      }
    }
    // Keeps the slowest whole round, while the inner check keeps the slowest single value and its
    // name.
    all = std::max(all, msSince(began));
  }
  start = Steady::now();
  (void)view.card(2, 2);
  const double open = msSince(start);
  std::printf(
      "sheet values over 200,000 missing files in 20,000 folders: all at first %.1f ms; "
      "later, the slowest value %.2f ms (%s; aim: 1), all of them %.1f ms; every folder "
      "listed %.1f ms\n",
      first, worst, slowest.c_str(), all, open);
}

}  // namespace

int main(int argc, char** argv) {
  // Must exist before the parts run, because the models, the timer and the event processing depend
  // on it.
  QCoreApplication app(argc, argv);
  const int files = argc > 1 ? std::atoi(argv[1]) : 20'000;
  progressReports();
  realComparison(files);
  sheetValues();
  return 0;
}
