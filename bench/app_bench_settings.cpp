// The settings window's costs a user feels: a keystroke in a camera's name with a 1,000-run
// history (the edit and the save of "runs.json"), and a redraw of the Copies pane (two copies:
// two free-space reads, two capacities, two disk identities through the system's disks).

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "Vessik/devices/volume_watcher.hpp"
#include "Vessik/foundation/run_store.hpp"
#include "Vessik/foundation/setup_store.hpp"
#include "Vessik/onboarding/brain_setup.hpp"
#include "Vessik/settings/settings_model.hpp"
#include "engine/core/atomic_file.hpp"
#include "engine/devices/disk_inspector.hpp"

using namespace vessik;
using namespace vessik::app;
namespace fs = std::filesystem;

namespace {

// The static is set up on the first call only: that call wipes what an earlier run left and makes
// both copy folders. Later calls just return the path, so they cannot delete the files the stores
// have saved since.
fs::path benchFolder() {
  static const fs::path folder = [] {
    auto f = fs::temp_directory_path() / "vessik-bench-settings";
    fs::remove_all(f);
    fs::create_directories(f / "A");
    fs::create_directories(f / "B");
    return f;
  }();
  return folder;
}

// Builds one camera and the given number of runs, all under the ID "sony:1" that the rename
// benchmark passes. Runs lie an hour apart, so with 1,000 of them the last is 999 hours after the
// first.
RunHistory history(int runs) {
  RunHistory h;
  h.copies = {{"A", std::nullopt, std::nullopt, (benchFolder() / "A").string()},
              {"B", std::nullopt, std::nullopt, (benchFolder() / "B").string()}};
  h.cameras.push_back(
      {"sony:1", "sony", "A7", "A7_", "{yyyy}/{yyyy}-{mm}-{month}", RunMode::askFirst, runs});
  for (int i = 0; i < runs; ++i) {
    RunRecord r;
    // The index at the end is what keeps the job IDs distinct; the date part is the same in all of
    // them.
    r.jobId = "20240501-100000-" + std::to_string(i);
    r.date = Date{1.7e9 + i * 3600.0};
    r.camera = "A7";
    r.media = 400;
    r.copied = 380;
    r.bytes = 40'000'000'000LL;
    r.verdict = RunVerdict::clearCard(2);
    r.copies = {"A", "B"};
    r.cameraID = "sony:1";
    r.bytesCopied = 38'000'000'000LL;
    h.runs.push_back(std::move(r));
  }
  return h;
}

// The model is built from the stores, the watcher and the brain, so it is declared last: it is
// created after them and destroyed before them.
struct World {
  std::unique_ptr<SetupStore> store = SetupStore::load(benchFolder() / "setup.json");
  std::unique_ptr<RunStore> runs = RunStore::load(benchFolder() / "runs.json");
  VolumeWatcher volumes{DeviceSources{}, false};
  BrainSetup brain;
  std::unique_ptr<settings::SettingsModel> model;
  World() {
    runs->setHistory(history(1000));
    settings::SettingsServices s;
    s.inspector = std::make_shared<DiskInspector>();
    model = std::make_unique<settings::SettingsModel>(*store, *runs, volumes, brain, s);
  }
};

void BM_CameraNameKeystroke1000Runs(benchmark::State& state) {
  World w;
  int n = 0;
  // The name alternates between "A7 1" and "A7 0", so each call is a real change from the one
  // before.
  for (auto _ : state) w.model->renameCamera("sony:1", QString("A7 %1").arg(++n % 2));
  state.counters["runs_json_bytes"] =
      static_cast<double>(fs::file_size(benchFolder() / "runs.json"));
}
BENCHMARK(BM_CameraNameKeystroke1000Runs)->Unit(benchmark::kMillisecond);

void BM_CopiesRedraw(benchmark::State& state) {
  World w;
  // World is built before the loop, so loading the stores and making the history are not timed.
  for (auto _ : state) benchmark::DoNotOptimize(w.model->copies(false));
}
BENCHMARK(BM_CopiesRedraw)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
