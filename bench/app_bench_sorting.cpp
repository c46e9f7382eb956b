// Folder sorting on the GUI thread: a hub board's regroup over 10,000 notes, a second sort of
// 1,000 files against the first (every note reused), and how late a 5 ms GUI heartbeat runs while
// 2,000 files are sorted. The looks are stand-ins that take about a millisecond of work each.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>
#include <chrono>
#include <fstream>
#include <thread>

#include "Vessik/foundation/clock.hpp"
#include "Vessik/sorting/folder_sorter.hpp"
#include "Vessik/sorting/hub_board.hpp"
#include "engine/notes/library_notes.hpp"

using namespace vessik;
using namespace vessik::app;
namespace fs = std::filesystem;

namespace {

// Seconds since the Unix epoch: 3 March 2025, 08:20 UTC.
constexpr double march2025 = 1'740'990'000;

// Derives a note from its index alone, so runs are repeatable. Notes are 600 seconds apart and 50
// share a folder, so a "day" folder spans a little over eight hours, not a calendar day. One note
// in ten is a clip and one in three is in Lisbon: note 30 is both, in "day0".
FileNote noteOf(int i) {
  const std::string path = "day" + std::to_string(i / 50) + "/IMG_" + std::to_string(i) + ".JPG";
  FileNote note(path, i % 10 == 0 ? FileNote::Kind::clip : FileNote::Kind::photo, 1000,
                Date{march2025 + i * 600.0});
  note.taken = note.modified;
  note.place = i % 3 == 0 ? "Lisbon" : "Porto";
  note.labels = {{"beach", 0.8}, {"sky", 0.6}};
  note.looked = LibraryNotes::lookVersion;
  return note;
}

// The 10,000 arrivals happen before the loop, so only the regroup is timed, on the same notes each
// pass. The clock is declared before the board because the board is given its address.
void regroupOver10000Notes(benchmark::State& state) {
  ManualClock clock;
  HubBoard board(&clock);
  board.begin();
  for (int i = 0; i < 10'000; ++i) board.arrive(noteOf(i));
  for (auto _ : state) board.regroup();
  state.counters["destinations"] = static_cast<double>(board.destinations().size());
}
BENCHMARK(regroupOver10000Notes)->Unit(benchmark::kMillisecond);

/// Notes from the file's name; each look spends about a millisecond.
class SteadyDescriber : public NotesDescriber {
 public:
  // Passes the request's paths, control and callbacks on to the real build and replaces only the
  // look, so the rest of the note building is the engine's own.
  LibraryNotes::Outcome describe(const Request& request) const override {
    LibraryNotes::BuildOptions options;
    options.paths = request.paths;
    options.notesFolder = request.notesFolder;
    options.control = request.control;
    options.progress = request.progress;
    options.onNote = request.onNote;
    options.look = [](const fs::path& url, const std::string& path) -> std::optional<FileNote> {
      // Sleeping takes time without using the processor, so the looks barely compete with the GUI
      // thread for a core.
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      std::error_code error;
      const auto size = fs::file_size(url, error);
      const auto written = fs::last_write_time(url, error);
      if (error) return std::nullopt;
      // The file clock may count from another epoch, so the time is converted to the system clock
      // before it becomes a Date in seconds.
      FileNote note(path, FileNote::Kind::photo, static_cast<std::int64_t>(size),
                    Date{std::chrono::duration<double>(
                             std::chrono::file_clock::to_sys(written).time_since_epoch())
                             .count()});
      note.taken = note.modified;
      note.looked = LibraryNotes::lookVersion;
      return note;
    };
    return LibraryNotes::build(request.root, options);
  }
};

// Writes the files 100 to a folder, so 1,000 files fill "d0" to "d9". Their content is no real
// image, which is enough because the look reads only size and write time.
fs::path folderOf(const fs::path& where, int files) {
  const fs::path root = where / ("folder-" + std::to_string(files));
  for (int i = 0; i < files; ++i) {
    const fs::path file =
        root / ("d" + std::to_string(i / 100)) / ("IMG_" + std::to_string(i) + ".JPG");
    fs::create_directories(file.parent_path());
    // The temporary stream closes at the end of this statement, so the bytes are written before
    // any sort starts.
    std::ofstream(file) << "photo";
  }
  return root;
}

// The store and data folders sit beside the sorted folder, not in it, so they do not turn up among
// the files to sort. The drive and sleep services are fixed answers that leave the machine alone.
std::unique_ptr<FolderSorter> sorterIn(const fs::path& where) {
  FolderSorter::Services services;
  services.describer = std::make_shared<SteadyDescriber>();
  services.storeFolder = where / "store";
  services.userDataFolder = where / "data";
  services.isInternal = [](const fs::path&) { return std::optional<bool>(false); };
  services.onCard = [](const fs::path&) { return false; };
  services.keepAwake = [](bool, const std::string&) {};
  return std::make_unique<FolderSorter>(std::move(services));
}

/// Sorts folder and returns the wall time to the plan, in seconds; the heartbeat's worst lateness
/// in milliseconds goes to late.
double timedSort(FolderSorter& sorter, const fs::path& folder, double* late = nullptr) {
  QElapsedTimer timer;
  timer.start();
  QTimer heartbeat;
  QElapsedTimer since;
  since.start();
  double worst = 0;
  QObject::connect(&heartbeat, &QTimer::timeout, [&] {
    // A tick is due every 5 ms, so a gap of 12 ms counts as 7 ms late.
    worst = std::max(worst, since.nsecsElapsed() / 1e6 - 5);
    since.restart();
  });
  heartbeat.start(5);
  sorter.sort(folder, agent::VessikAgent());
  // Both conditions are needed, as work can still be pending when the state is no longer busy.
  // Events must be handled here for the heartbeat to tick, and its ticks also wake the wait so the
  // conditions are checked again.
  while (sorter.state().busy() || sorter.pendingWork() > 0)
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
  if (late) *late = worst;
  return timer.nsecsElapsed() / 1e9;
}

void secondSortOf1000Files(benchmark::State& state) {
  QTemporaryDir dir;
  const fs::path where = dir.path().toStdString();
  const fs::path folder = folderOf(where, 1000);
  auto sorter = sorterIn(where);
  // This untimed sort makes the notes that the timed ones reuse, so it must come first and use the
  // same sorter and folder.
  const double first = timedSort(*sorter, folder);
  double second = 0;
  for (auto _ : state) second = timedSort(*sorter, folder);
  state.counters["firstS"] = first;
  state.counters["secondS"] = second;
  // Below 1 means reuse pays off: 0.2 s after a first sort of 2 s gives 0.1. The second time is
  // that of the last pass.
  state.counters["ratio"] = second / first;
}
BENCHMARK(secondSortOf1000Files)->Unit(benchmark::kMillisecond)->Iterations(3);

void heartbeatWhileSorting2000Files(benchmark::State& state) {
  QTemporaryDir dir;
  const fs::path where = dir.path().toStdString();
  const fs::path folder = folderOf(where, 2000);
  double worst = 0;
  for (auto _ : state) {
    // Without this, a later pass could reuse the notes left in the folder and skip the looks it
    // should run under. On the first pass there is nothing to remove, which is not an error.
    fs::remove_all(folder / "Vessik Notes");
    auto sorter = sorterIn(where);
    double late = 0;
    timedSort(*sorter, folder, &late);
    worst = std::max(worst, late);
  }
  state.counters["heartbeatLateMs"] = worst;
}
BENCHMARK(heartbeatWhileSorting2000Files)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

// The timers and event handling above need a QCoreApplication, so main is written out by hand. The
// XDG folders are redirected before it is created, which keeps the user's own settings and data
// out of the run.
int main(int argc, char** argv) {
  QTemporaryDir home;
  qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toUtf8());
  qputenv("XDG_DATA_HOME", (home.path() + "/data").toUtf8());
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
