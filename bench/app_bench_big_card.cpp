// A big camera card through the app's models with this computer's engine, step by step:
//   - the desk's count, from the card's check-in until its tile holds the count;
//   - the run model's first plan of the card onto two copies (every capture date read), then one
//     more (the dates remembered);
//   - the library notes of the card's files on a copy: their time, and the memory they add at their
//     peak against the bound of 64 MiB + 2 KiB a file.
// The card (bench/big_card.py makes one) is bound read-only at /mnt/card in a private mount
// namespace, beside two tmpfs copies, so the engine sees real mounts and nothing outside the
// process changes (needs root). With COLD=1 the page cache is dropped before each step. Not a
// CTest test.
//   app_bench_big_card CARD [--no-notes]

#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Vessik/devices/drive_use.hpp"
#include "Vessik/foundation/card_shelf.hpp"
#include "Vessik/foundation/demo_trace.hpp"
#include "Vessik/foundation/sleep_assertion.hpp"
#include "Vessik/frontdesk/front_desk_model.hpp"
#include "Vessik/run/notes_worker.hpp"
#include "Vessik/run/run_model.hpp"
#include "engine/devices/disk_inspector.hpp"

namespace fs = std::filesystem;
using namespace vessik;
using namespace vessik::app;

namespace {

const fs::path base = "/mnt";

bool mountOrSay(const char* source, const fs::path& at, const char* type, unsigned long flags,
                const char* options) {
  fs::create_directories(at);
  if (::mount(source, at.c_str(), type, flags, options) == 0) return true;
  std::fprintf(stderr, "cannot mount %s on %s: %s\n", source, at.c_str(), std::strerror(errno));
  return false;
}

/// A private mount namespace: a tmpfs over /mnt, the card bound read-only at /mnt/card and two
/// tmpfs copies. Must run before any thread starts.
bool makeDrives(const fs::path& card) {
  if (::unshare(CLONE_NEWNS) != 0 ||
      ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
    std::fprintf(stderr, "cannot make a private mount namespace (run as root): %s\n",
                 std::strerror(errno));
    return false;
  }
  return mountOrSay("tmpfs", base, "tmpfs", 0, "size=64m") &&
         mountOrSay(card.c_str(), base / "card", nullptr, MS_BIND, nullptr) &&
         mountOrSay("none", base / "card", nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) &&
         mountOrSay("tmpfs", base / "copyA", "tmpfs", 0, "size=8g") &&
         mountOrSay("tmpfs", base / "copyB", "tmpfs", 0, "size=1g");
}

void dropCacheIfCold() {
  if (!std::getenv("COLD")) return;
  ::sync();
  std::ofstream("/proc/sys/vm/drop_caches") << "3";
}

long statusKiB(const char* field) {
  std::ifstream status("/proc/self/status");
  const std::size_t length = std::strlen(field);
  for (std::string line; std::getline(status, line);)
    if (line.compare(0, length, field) == 0) return std::atol(line.c_str() + length);
  return 0;
}

/// The resident memory and its anonymous part, in KiB: the kernel's counters in /proc/self/status,
/// cheap to read (smaps_rollup walks every mapping and slows the threads it samples).
struct Resident {
  long all = 0;
  long anonymous = 0;
};

Resident residentNow() { return {statusKiB("VmRSS:"), statusKiB("RssAnon:")}; }

/// Samples the resident memory every 50 ms until stopped, keeping the sample with the most: the
/// peak's anonymous part (heaps, buffers) against the files mapped (libraries' pages).
class PeakSampler {
 public:
  PeakSampler() : thread_([this](std::stop_token stop) { sample(stop); }) {}
  Resident peak() {
    thread_.request_stop();
    thread_.join();
    return peak_;
  }

 private:
  void sample(const std::stop_token& stop) {
    while (!stop.stop_requested()) {
      const Resident now = residentNow();
      if (now.all > peak_.all) peak_ = now;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }
  Resident peak_;
  std::jthread thread_;
};

void waitFor(const std::function<bool()>& done) {
  while (!done()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

/// The process's CPU time so far, user and system, every thread's.
double cpuSeconds() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  const auto seconds = [](const timeval& t) {
    return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6;
  };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

double secondsOf(const QElapsedTimer& timer) {
  return static_cast<double>(timer.nsecsElapsed()) / 1e9;
}

MountedVolume cardVolume() {
  MountedVolume card;
  card.url = base / "card";
  card.name = "BIG_CARD";
  card.uuid = "BIG-CARD";
  card.isCard = true;
  card.isReadOnly = true;
  return card;
}

/// The desk's count of the card: from its check-in until the guest holds its count.
void deskCount(const MountedVolume& card) {
  CardShelf shelf;
  DemoTrace trace(false);
  SleepAssertion noBus(QDBusConnection(QStringLiteral("vessik-bench-no-bus")));
  FrontDeskModel::Services services;
  services.shelf = &shelf;
  services.trace = &trace;
  services.jobs = EngineJobs::ofThisComputer();
  services.sleep = &noBus;
  services.thisComputer = [] { return CopyTarget{"A", base / "copyA"}; };
  FrontDeskModel desk(services);
  dropCacheIfCold();
  QElapsedTimer timer;
  timer.start();
  const double cpu = cpuSeconds();
  desk.checkIn(card);
  waitFor([&] { return desk.pendingWork() == 0; });
  const double took = secondsOf(timer);
  const auto& guest = desk.guests().front();
  std::printf("desk count: %.2f s from check-in, CPU %.2f s (%s new, %s already safe)\n", took,
              cpuSeconds() - cpu,
              guest.newCount ? std::to_string(*guest.newCount).c_str() : "no count",
              guest.alreadySafe ? std::to_string(*guest.alreadySafe).c_str() : "-");
}

/// The run model's plan of the card onto two copies, twice.
void runPlan(const MountedVolume& card) {
  DriveUse drives{[](const fs::path& p) { return p.string(); }};
  SleepAssertion awake{QDBusConnection("no bus")};
  RunModel::Services services;
  services.jobs = EngineJobs::ofThisComputer();
  services.inspector = std::make_shared<DiskInspector>();
  services.sleep = &awake;
  services.driveUse = &drives;
  RunModel model(services);
  model.set(RunModel::Field::card, &RunState::card, std::optional<MountedVolume>{card});
  model.set(RunModel::Field::targets, &RunState::targets,
            std::vector<CopyTarget>{{"A", base / "copyA"}, {"B", base / "copyB"}});
  model.setCopyCount(2);
  model.setStage(Stage::plan);
  for (const char* which : {"first plan (capture dates read)", "plan again (dates remembered)"}) {
    if (std::strcmp(which, "plan again (dates remembered)") != 0) dropCacheIfCold();
    QElapsedTimer timer;
    timer.start();
    const double cpu = cpuSeconds();
    model.startPlan(true);
    waitFor([&] { return !model.state().planning; });
    const double took = secondsOf(timer);
    const double used = cpuSeconds() - cpu;
    if (!model.state().report) {
      std::printf("%s: failed\n", which);
      return;
    }
    std::printf("%s: %.2f s, CPU %.2f s (%d to copy)\n", which, took, used,
                model.state().report->wouldCopy);
  }
}

/// The notes of every file of the card, copied onto copy A, as the queue makes them after a run.
void notes() {
  std::vector<std::string> paths;
  fs::copy(base / "card", base / "copyA", fs::copy_options::recursive);
  for (const auto& entry : fs::recursive_directory_iterator(base / "copyA"))
    if (entry.is_regular_file())
      paths.push_back(fs::relative(entry.path(), base / "copyA").string());
  NotesWorker::Services services;
  services.describer = NotesDescriber::ofThisComputer();
  services.desktop = Desktop::quiet();
  services.keepAwake = [](bool, const std::string&) {};
  NotesWorker worker(services);
  auto job = std::make_shared<NotesJob>(std::vector<NotesCopy>{{"A", base / "copyA", paths, {}}},
                                        std::map<std::string, std::string>{}, agent::VessikAgent(),
                                        std::nullopt);
  dropCacheIfCold();
  // Peak memory counted from here: writing 5 to clear_refs resets VmHWM to the resident size.
  std::ofstream("/proc/self/clear_refs") << "5";
  const long before = statusKiB("VmRSS:");
  const Resident residentBefore = residentNow();
  PeakSampler sampler;
  QElapsedTimer timer;
  timer.start();
  const double cpu = cpuSeconds();
  worker.enqueue(job);
  waitFor([&] { return worker.jobs().empty() && worker.pendingWork() == 0; });
  const double took = secondsOf(timer);
  const Resident peak = sampler.peak();
  const double addedMiB = static_cast<double>(statusKiB("VmHWM:") - before) / 1024.0;
  const double boundMiB = 64.0 + 2.0 * static_cast<double>(paths.size()) / 1024.0;
  const auto mib = [](long kib) { return static_cast<double>(kib) / 1024.0; };
  std::printf(
      "notes of %zu files: %.1f s, CPU %.1f s, %s; peak memory added %.0f MiB over %.0f MiB "
      "(bound %.0f MiB); at the sampled peak %.0f MiB anonymous and %.0f MiB of mapped files "
      "added\n",
      paths.size(), took, cpuSeconds() - cpu,
      job->state().kind == NotesState::Kind::done ? "done" : "not done", addedMiB, mib(before),
      boundMiB, mib(peak.anonymous - residentBefore.anonymous),
      mib((peak.all - peak.anonymous) - (residentBefore.all - residentBefore.anonymous)));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: app_bench_big_card CARD [--no-notes]\n");
    return 2;
  }
  const bool withNotes = !(argc > 2 && std::strcmp(argv[2], "--no-notes") == 0);
  std::setvbuf(stdout, nullptr, _IOLBF, 0);  // each step's line as it ends
  if (!makeDrives(fs::absolute(argv[1]))) return 2;
  // The store and settings of this process live on the private tmpfs.
  ::setenv("XDG_DATA_HOME", (base / "data").c_str(), 1);
  ::setenv("XDG_CONFIG_HOME", (base / "config").c_str(), 1);
  ::setenv("XDG_STATE_HOME", (base / "state").c_str(), 1);
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QCoreApplication app(argc, argv);
  const MountedVolume card = cardVolume();
  deskCount(card);
  runPlan(card);
  if (withNotes) notes();
  return 0;
}
