// The tidy model's costs on the GUI thread. Not a CTest test.
//   app_bench_tidier
// 1. 100,000 progress reports from a worker through the relay the Tidier's jobs post through,
//    under a 5 ms GUI heartbeat: in order, and the heartbeat's worst lateness (aim: under 50 ms).
// 2. Twenty option changes on a 300,000-file scan, each planning again: the resident peak over
//    the memory after the first plan (aim: one plan at most).
// 3. The refine's plan on the GUI thread for a 5,000-file folder on this disk, with no two files
//    of equal size and with 500 pairs of equal size (which the planner may hash).
// 4. The splittable folders of a 100,000-file scan in 2,000 folders: the first working out, and
//    how many times reads of every Tidier value work them out again (aim: never).

#include <QCoreApplication>
#include <QDBusConnection>
#include <QMetaProperty>
#include <QTemporaryDir>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>

#include "Vessik/tidy/tidier.hpp"
#include "engine/tidy/tidy_scan.hpp"

using namespace vessik;
using namespace vessik::app;
using Steady = std::chrono::steady_clock;

namespace {

double msSince(Steady::time_point start) {
  return std::chrono::duration<double, std::milli>(Steady::now() - start).count();
}

/// A line of /proc/self/status in MiB ("VmRSS", "VmHWM").
double statusMiB(const std::string& key) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind(key + ":", 0) == 0) return std::stod(line.substr(key.size() + 1)) / 1024.0;
  return 0;
}

/// Zeroes the resident peak so VmHWM measures from here on.
void resetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

struct NoDates : CaptureDateProvider {
  std::optional<Date> captureDate(const std::filesystem::path&) const override { return {}; }
  std::optional<std::string> place(const std::filesystem::path&) const override { return {}; }
  std::optional<CameraMake> cameraMake(const std::filesystem::path&) const override { return {}; }
};

TidyServices services(const QTemporaryDir& store) {
  TidyServices s = TidyServices::ofThisComputer();
  s.dates = std::make_shared<NoDates>();
  s.sleep = std::make_shared<SleepAssertion>(QDBusConnection(QStringLiteral("no-bus")));
  s.storeFolder = store.path().toStdString();
  return s;
}

void settle(const Tidier& tidier) {
  while (tidier.pendingWork() > 0)
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
}

/// A scan made by hand: files in folders, a day apart in groups, sizes all different.
std::shared_ptr<const TidyScan> madeScan(int files, int folders) {
  auto scan = std::make_shared<TidyScan>();
  scan->root = "/nowhere/Photos";
  scan->folders = folders;
  scan->files.reserve(files);
  for (int i = 0; i < files; ++i) {
    TidyFile file;
    file.rel = "Folder " + std::to_string(i % folders) + "/IMG_" + std::to_string(i) + ".jpg";
    file.size = 1'000'000 + i;
    // Every folder holds files of many days.
    file.date = Date{1714731300.0 + 86400.0 * ((i / folders) % 40) + i};
    file.fileDate = *file.date;
    file.camera = i % 3 ? "Canon EOS R6" : "iPhone 15 Pro";
    scan->files.push_back(std::move(file));
  }
  return scan;
}

void reports() {
  QObject receiver;
  auto relay = std::make_shared<GuiRelay>(&receiver);
  constexpr int total = 100'000;
  int handled = 0;
  bool inOrder = true;
  double worstLateMs = 0;
  QTimer heartbeat;
  heartbeat.setTimerType(Qt::PreciseTimer);
  auto last = Steady::now();
  QObject::connect(&heartbeat, &QTimer::timeout, [&] {
    const auto now = Steady::now();
    worstLateMs =
        std::max(worstLateMs, std::chrono::duration<double, std::milli>(now - last).count() - 5);
    last = now;
  });
  heartbeat.start(5);
  last = Steady::now();
  const auto start = Steady::now();
  runCounted(relay, {}, [relay, &handled, &inOrder] {
    const auto began = Steady::now();
    for (int i = 0; i < total; ++i) {
      // 50,000 a second, in bursts of 50 every millisecond.
      if (i % 50 == 0) std::this_thread::sleep_until(began + std::chrono::microseconds(i * 20));
      TidyProgress progress;
      progress.phase = TidyProgress::Phase::reading;
      progress.done = i;
      progress.total = total;
      relay->post([progress, &handled, &inOrder] {
        if (progress.done != handled) inOrder = false;
        ++handled;
      });
    }
  });
  while (relay->pending() > 0) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
  std::printf(
      "reports: %d of %d in %.0f ms, in order: %s, heartbeat worst %.1f ms late (aim: "
      "under 50)\n",
      handled, total, msSince(start), inOrder ? "yes" : "no", worstLateMs);
}

void optionChanges() {
  QTemporaryDir store;
  Tidier tidier(services(store));
  TidyState state;
  state.stage = TidyStage::plan;
  state.source = "/nowhere/Photos";
  state.sourceName = "Photos";
  state.scan = Shared<TidyScan>(madeScan(300'000, 3'000));
  state.target = "/nowhere/Tidy";
  tidier.restore(std::move(state));
  const double beforePlan = statusMiB("VmRSS");
  auto planned = Steady::now();
  tidier.replan();
  settle(tidier);
  const double planMs = msSince(planned);
  const double afterPlan = statusMiB("VmRSS");
  resetPeak();
  const auto start = Steady::now();
  for (int i = 0; i < 20; ++i) {
    switch (i % 3) {
      case 0:
        tidier.setMonthNumbers(i % 2 == 0);
        break;
      case 1:
        tidier.setKeepNames(i % 2 == 1);
        break;
      default:
        tidier.setLayout(i % 2 ? TidyLayout::day : TidyLayout::month);
        break;
    }
  }
  settle(tidier);
  const double peak = statusMiB("VmHWM");
  std::printf(
      "options: a plan of 300,000 files takes %.0f ms and holds %.0f MiB; twenty changes "
      "in %.0f ms, peak %.0f MiB over the first plan's (aim: %.0f at most)\n",
      planMs, afterPlan - beforePlan, msSince(start), peak - afterPlan, afterPlan - beforePlan);
}

void refinePlans() {
  for (const bool pairs : {false, true}) {
    QTemporaryDir dir;
    const std::filesystem::path root = dir.path().toStdString();
    std::filesystem::create_directories(root / "Shoot");
    for (int i = 0; i < 5'000; ++i) {
      // With pairs, files 0 and 1, 2 and 3, … up to 999 share a size but not their bytes.
      const int size = pairs && i < 1'000 ? 4'000 + i / 2 : 4'000 + i;
      std::string bytes(static_cast<std::size_t>(size), 'x');
      bytes[0] = static_cast<char>('a' + i % 26);
      std::ofstream(root / "Shoot" / ("IMG_" + std::to_string(i) + ".jpg")) << bytes;
    }
    RunControl control;
    auto scan = std::make_shared<const TidyScan>(Tidy::scan(root, NoDates(), control, {}));
    QTemporaryDir store;
    Tidier tidier(services(store));
    TidyRefining refining;
    refining.root = root;
    refining.scan = Shared<TidyScan>(scan);
    refining.folder = "Shoot";
    refining.split = TidySplit::camera;
    tidier.setRefining(refining);
    const auto start = Steady::now();
    tidier.planRefine();
    std::printf("refine plan of 5,000 files, %s: %.1f ms\n",
                pairs ? "500 pairs of equal size" : "no two of equal size", msSince(start));
  }
}

void splittable() {
  QTemporaryDir store;
  Tidier tidier(services(store));
  TidyRefining refining;
  refining.root = "/nowhere/Photos";
  refining.scan = Shared<TidyScan>(madeScan(100'000, 2'000));
  tidier.setRefining(refining);
  auto start = Steady::now();
  const std::size_t folders = tidier.splittableFolders().size();
  const double first = msSince(start);
  const int before = tidier.splittableCounts();
  start = Steady::now();
  const QMetaObject* meta = tidier.metaObject();
  double slowest = 0;
  std::string slowestName;
  for (int redraw = 0; redraw < 100; ++redraw) {
    for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i) {
      const auto began = Steady::now();
      (void)meta->property(i).read(&tidier);
      if (msSince(began) > slowest) {
        slowest = msSince(began);
        slowestName = meta->property(i).name();
      }
    }
    (void)tidier.suggestedRefineFolder();
  }
  std::printf(
      "splittable folders of 100,000 files in 2,000 folders: %zu in %.1f ms; 100 redraws "
      "in %.1f ms (slowest value %s, %.1f ms) worked them out %d more times (aim: 0)\n",
      folders, first, msSince(start), slowestName.c_str(), slowest,
      tidier.splittableCounts() - before);
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  reports();
  optionChanges();
  refinePlans();
  splittable();
  return 0;
}
