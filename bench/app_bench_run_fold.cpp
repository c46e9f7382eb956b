// A big carry's events folded into the run model on the GUI thread: two copies of 10,000 and
// 20,000 files (two file events and three progress events a file), fed from a worker thread as
// fast as it can. Prints the GUI thread's CPU time for the fold, the latest a 5 ms heartbeat
// timer fired, and the heap the events hold when the GUI thread reads nothing until all are in.
// The two sizes take turns, several times each, and the medians are compared: one fold lasts a
// few tens of milliseconds, so a single pair says more about the machine's other work.

#include <malloc.h>
#include <time.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <thread>
#include <vector>

#include "Vessik/devices/drive_use.hpp"
#include "Vessik/run/run_model.hpp"

using namespace vessik;
using namespace vessik::app;

namespace {

double threadSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

double heapInUse() { return static_cast<double>(mallinfo2().uordblks); }

/// Runs that the bench feeds from a thread of its own.
class FeedJobs : public EngineJobs {
 public:
  EngineEventStream plan(const RunRequest&, std::shared_ptr<PumpWaker>) override {
    return EngineEventStream::make().first;
  }
  EngineEventStream run(const RunRequest&, std::shared_ptr<RunControl>,
                        std::shared_ptr<PumpWaker> wake) override {
    auto [stream, producer] = EngineEventStream::make();
    this->producer = std::make_unique<EngineEventStream::Producer>(producer);
    this->wake = std::move(wake);
    return std::move(stream);
  }
  EngineEventStream fill(const Destination&, const Destination&, const CameraProfile&,
                         const std::string&, std::int64_t, std::shared_ptr<RunControl>,
                         std::shared_ptr<PumpWaker>) override {
    return EngineEventStream::make().first;
  }
  std::optional<ArchiveScan> scanArchive(const Destination&) override { return std::nullopt; }
  std::optional<ParityReport> parity(const Destination&, const Destination&) override {
    return std::nullopt;
  }

  std::unique_ptr<EngineEventStream::Producer> producer;
  std::shared_ptr<PumpWaker> wake;
};

struct Rig {
  std::shared_ptr<FeedJobs> jobs = std::make_shared<FeedJobs>();
  DriveUse drives{[](const std::filesystem::path& p) { return p.string(); }};
  SleepAssertion awake{QDBusConnection("no bus")};
  std::unique_ptr<RunModel> model;

  Rig() {
    RunModel::Services services;
    services.jobs = jobs;
    services.sleep = &awake;
    services.driveUse = &drives;
    model = std::make_unique<RunModel>(services);
    MountedVolume card;
    card.url = "/media/card";
    model->set(RunModel::Field::card, &RunState::card, std::optional<MountedVolume>{card});
    model->set(RunModel::Field::targets, &RunState::targets,
               std::vector<CopyTarget>{{"A", "/media/a"}, {"B", "/media/b"}});
    model->setCopyCount(2);
    model->setStage(Stage::plan);
    model->set(RunModel::Field::report, &RunState::report, std::optional<PlanReport>{PlanReport{}});
    model->setRemember(false);
    model->carry();
  }
};

/// Every event of a carry of `files` files to two copies, pushed as fast as the thread can.
void feed(const EngineEventStream::Producer& producer, PumpWaker& wake, int files) {
  for (int i = 0; i < files; ++i) {
    const std::string path = "DCIM/100GOPRO/GX" + std::to_string(10000 + i) + ".MP4";
    for (int copy = 1; copy <= 2; ++copy) {
      FileEvent file;
      file.copy = copy;
      file.sourcePath = path;
      file.sha256 = std::string(64, 'a');
      file.destPath = "2024/2024-05-May/" + path.substr(14);
      producer.push(EngineEvent::file(file));
    }
    for (int p = 0; p < 3; ++p)
      producer.push(EngineEvent::progress({i * 3LL + p, files * 3LL, 84.2, files - i}));
    wake.wake();
  }
  producer.push(EngineEvent::copyDone());
  producer.finish();
  wake.wake();
}

struct Fold {
  double gui = 0;     // seconds of GUI thread CPU time
  double latest = 0;  // milliseconds the heartbeat fired late, at most
};

Fold fold(int files) {
  Rig rig;
  Fold result;
  QElapsedTimer since;
  QTimer heartbeat;
  heartbeat.setTimerType(Qt::PreciseTimer);
  QObject::connect(&heartbeat, &QTimer::timeout, [&] {
    if (since.isValid()) result.latest = std::max(result.latest, since.nsecsElapsed() / 1e6 - 5.0);
    since.restart();
  });
  heartbeat.start(5);
  const double cpu = threadSeconds();
  std::thread worker(feed, *rig.jobs->producer, std::ref(*rig.jobs->wake), files);
  while (rig.model->state().stage != Stage::recount)
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  result.gui = threadSeconds() - cpu;
  worker.join();
  return result;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

/// Folds of `small` and `large` files, taking turns; prints each size's figures and the ratio of
/// their medians.
void folds(int small, int large, int rounds) {
  std::vector<double> gui[2];
  double latest[2] = {0, 0};
  for (int round = 0; round < rounds; ++round) {
    for (int i = 0; i < 2; ++i) {
      const Fold f = fold(i == 0 ? small : large);
      gui[i].push_back(f.gui);
      latest[i] = std::max(latest[i], f.latest);
    }
  }
  for (int i = 0; i < 2; ++i) {
    const int files = i == 0 ? small : large;
    std::printf(
        "fold %d files to two copies (%d events), %d times: median %.3f s of GUI time (best "
        "%.3f s); heartbeat at most %.1f ms late\n",
        files, files * 5 + 1, rounds, median(gui[i]),
        *std::min_element(gui[i].begin(), gui[i].end()), latest[i]);
  }
  std::printf("%d files take %.2f times the GUI time of %d (medians)\n", large,
              median(gui[1]) / median(gui[0]), small);
}

void stalled(int files) {
  Rig rig;
  const double before = heapInUse();
  feed(*rig.jobs->producer, *rig.jobs->wake, files);  // the GUI thread reads nothing meanwhile
  const double held = heapInUse() - before;
  std::printf("GUI stalled for %d files (%d events): %.1f MB buffered\n", files, files * 5 + 1,
              held / 1e6);
  while (rig.model->state().stage != Stage::recount)
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QCoreApplication app(argc, argv);
  folds(10'000, 20'000, 9);
  stalled(20'000);
  return 0;
}
