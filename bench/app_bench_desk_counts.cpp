// The desk counting several big cards at once while a 16 ms heartbeat runs on the GUI thread:
// CARDS cards (default 3) of FILES small photos each (default 10,000), made once under FOLDER
// (default a temporary folder), counted by the desk's one engine. Prints the heartbeat's worst
// lateness, the time until every count was in, the card folders listed when the unchanged cards
// are checked in again, and the resident memory a 10,000-event fill adds on the GUI thread. Not a
// CTest test.
//   app_bench_desk_counts [FOLDER] [CARDS] [FILES]

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "Vessik/devices/volume_watcher.hpp"
#include "Vessik/foundation/card_shelf.hpp"
#include "Vessik/foundation/demo_trace.hpp"
#include "Vessik/foundation/run_store.hpp"
#include "Vessik/foundation/sleep_assertion.hpp"
#include "Vessik/frontdesk/front_desk_model.hpp"
#include "engine/backup/records/run_control.hpp"
#include "engine/backup/sources/no_embedded_dates.hpp"
#include "engine/backup/sources/volume_inspector.hpp"
#include "engine/core/atomic_file.hpp"
#include "engine/devices/card_detection.hpp"
#include "engine/vessik_engine.hpp"

using namespace vessik;
using namespace vessik::app;
namespace fs = std::filesystem;
using Steady = std::chrono::steady_clock;

namespace {

/// Every folder mounted, each card on a disk of its own.
class BenchInspector : public VolumeInspector {
 public:
  bool isMounted(const fs::path&) const override { return true; }
  std::optional<std::string> deviceID(const fs::path& path) const override {
    return "disk:" + path.string();
  }
  std::optional<std::int64_t> freeBytes(const fs::path&) const override { return 1LL << 40; }
  bool isInternal(const fs::path&) const override { return false; }
  std::optional<std::int64_t> totalBytes(const fs::path&) const override { return 1LL << 41; }
};

/// The system's folder reader, counting the folders it lists.
class CountingReader : public FolderReader {
 public:
  std::vector<std::string> list(const fs::path& folder) const override {
    ++listed;
    return FolderReader::list(folder);
  }
  mutable std::atomic<long> listed = 0;
};

long residentKiB() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
  return 0;
}

/// Engine jobs whose fill is fed by the benchmark; every other job goes to the real ones.
class FedFill : public EngineJobs {
 public:
  explicit FedFill(std::shared_ptr<EngineJobs> real) : real_(std::move(real)) {}
  EngineEventStream plan(const RunRequest& r, std::shared_ptr<PumpWaker> w) override {
    return real_->plan(r, std::move(w));
  }
  EngineEventStream run(const RunRequest& r, std::shared_ptr<RunControl> c,
                        std::shared_ptr<PumpWaker> w) override {
    return real_->run(r, std::move(c), std::move(w));
  }
  EngineEventStream fill(const Destination&, const Destination&, const CameraProfile&,
                         const std::string&, std::int64_t, std::shared_ptr<RunControl>,
                         std::shared_ptr<PumpWaker> w) override {
    auto [stream, producer] = EngineEventStream::make();
    wake = w;
    feed = std::move(producer);
    return std::move(stream);
  }
  std::optional<ArchiveScan> scanArchive(const Destination& d) override {
    return real_->scanArchive(d);
  }
  std::optional<ParityReport> parity(const Destination&, const Destination&) override {
    return ParityReport{10'000, 1, 0, 0};
  }
  std::optional<EngineEventStream::Producer> feed;
  std::shared_ptr<PumpWaker> wake;

 private:
  std::shared_ptr<EngineJobs> real_;
};

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QTemporaryDir temp;
  const fs::path folder = argc > 1 ? fs::path(argv[1]) : fs::path(temp.path().toStdString());
  const int cards = argc > 2 ? std::atoi(argv[2]) : 3;
  const int files = argc > 3 ? std::atoi(argv[3]) : 10'000;

  // The mount table names each card folder and two copy folders.
  DeviceSources sources;
  sources.mountInfo = folder / "mountinfo";
  sources.sysfs = folder / "sys";
  sources.udevFixture = std::map<std::string, DeviceProperties>();
  sources.roots = std::vector<fs::path>{folder / "media"};
  std::string table;
  int device = 0;
  auto mount = [&](const std::string& name) {
    ++device;
    const fs::path point = folder / "media" / name;
    table += std::to_string(40 + device) + " 1 8:" + std::to_string(device * 16) + " / " +
             point.string() + " rw - vfat /dev/bench" + std::to_string(device) + " rw\n";
    (*sources.udevFixture)["bench" + std::to_string(device)] = {{"ID_FS_LABEL", name},
                                                                {"ID_FS_UUID", "U-" + name}};
    fs::create_directories(point);
    return point;
  };
  for (int c = 0; c < cards; ++c) {
    const fs::path card = mount("CARD" + std::to_string(c));
    const fs::path dcim = card / "DCIM" / "100MEDIA";
    if (fs::exists(dcim)) continue;  // made by an earlier run
    fs::create_directories(dcim);
    for (int i = 0; i < files; ++i)
      std::ofstream(dcim / ("P" + std::to_string(i) + ".JPG")) << "photo " << c << " " << i;
  }
  mount("A");
  mount("B");
  writeFileAtomically(sources.mountInfo, table);

  auto store = RunStore::load(folder / "store" / "runs.json");
  RunHistory history;
  history.copies = {{"A", "U-A", "A", ""}, {"B", "U-B", "B", ""}};
  store->setHistory(history);
  VolumeWatcher watcher(sources, false);
  CardShelf shelf;
  DemoTrace trace(false);
  SleepAssertion noBus(QDBusConnection(QStringLiteral("vessik-bench-no-bus")));
  auto jobs = std::make_shared<FedFill>(EngineJobs::of(std::make_shared<VessikEngine>(
      std::make_shared<BenchInspector>(), std::make_shared<NoEmbeddedDates>(),
      folder / "store" / "Journal")));
  FrontDeskModel::Services services;
  services.volumes = &watcher;
  services.store = store.get();
  services.shelf = &shelf;
  services.trace = &trace;
  services.jobs = jobs;
  services.sleep = &noBus;
  CountingReader reader;
  CardIdentifier identifier(reader);
  services.identifyCamera = [&](const MountedVolume& card) {
    return identifier.identify(card.url, card.uuid);
  };
  FrontDeskModel desk(services);

  double worstLateMs = 0;
  QTimer heartbeat;
  heartbeat.setTimerType(Qt::PreciseTimer);
  auto last = Steady::now();
  QObject::connect(&heartbeat, &QTimer::timeout, [&] {
    const auto now = Steady::now();
    const double late = std::chrono::duration<double, std::milli>(now - last).count() - 16.0;
    if (late > worstLateMs) worstLateMs = late;
    last = now;
  });
  heartbeat.start(16);

  // Every card checked in at once, without the opening's pauses. The check-in itself (camera
  // detection, on the GUI thread by design) is timed apart from the counts that follow it.
  const auto start = Steady::now();
  desk.reconcileGuests(false);
  const double checkInMs = std::chrono::duration<double, std::milli>(Steady::now() - start).count();
  last = Steady::now();
  worstLateMs = 0;
  while (desk.pendingWork() > 0) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  const double countSeconds = std::chrono::duration<double>(Steady::now() - start).count();
  int counted = 0;
  for (const auto& guest : desk.guests()) counted += guest.newCount ? 1 : 0;
  std::printf(
      "%d cards of %d files: checked in in %.0f ms, counted in %.2f s (%d with a count); "
      "heartbeat at most %.1f ms late while counting\n",
      cards, files, checkInMs, countSeconds, counted, worstLateMs);

  // The same cards checked in again, unchanged: camera detection is remembered.
  const long listedBefore = reader.listed;
  desk.refresh();
  while (desk.pendingWork() > 0) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  std::printf("checked in again unchanged: %ld card folders listed (first check-in: %ld)\n",
              reader.listed - listedBefore, listedBefore);

  // 10,000 file events of a fill folded on the GUI thread.
  desk.checkOutOfStep();
  while (!desk.outOfStep()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  const long before = residentKiB();
  desk.fillMissing();
  for (int i = 0; i < 10'000; ++i) {
    FileEvent event;
    event.copy = 2;
    event.sourcePath = "DCIM/100MEDIA/P" + std::to_string(i) + ".JPG";
    event.sha256 = std::string(64, 'a');
    jobs->feed->push(EngineEvent::file(event));
  }
  jobs->wake->wake();
  while (desk.filling() && desk.filling()->first < 10'000)
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  const long peak = residentKiB();
  jobs->feed->finish();
  jobs->wake->wake();
  while (desk.filling()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  std::printf("10,000 fill events: resident memory grew by %.1f MiB\n", (peak - before) / 1024.0);
  return 0;
}
