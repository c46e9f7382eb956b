// The run history at its size after years of use: loading and saving 10,000 runs, memory grown by
// a load, and the plan match over 1,000 remembered cards (no file access).

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <filesystem>
#include <string>

#include "Vessik/foundation/run_store.hpp"
#include "engine/core/atomic_file.hpp"

using namespace vessik;
using namespace vessik::app;

namespace {

// Heap bytes in use: what a loaded store holds, whether or not the pages were touched before.
double heapInUse() { return static_cast<double>(mallinfo2().uordblks); }

// Builds the history in memory only, with runs and cards sized separately: the file benchmarks
// take 10,000 runs and 20 cards, the match takes cards alone. Runs lie an hour apart, so 10,000 of
// them span about 417 days.
RunHistory bigHistory(int runs, int gear) {
  RunHistory h;
  h.copies = {{"Red", "U1", "RED", "Photos"}, {"Blue", "U2", "BLUE", "Photos"}};
  for (int i = 0; i < runs; ++i) {
    RunRecord r;
    r.jobId = "20240501-100000-" + std::to_string(i);
    r.date = Date{1.7e9 + i * 3600.0};
    r.camera = "Camera " + std::to_string(i % 20);
    r.media = 400;
    r.copied = 380;
    r.alreadyPresent = 20;
    r.bytes = 40'000'000'000LL;
    // Every seventh run, starting with the first, is partial, so both verdicts are written and
    // read back.
    r.verdict = i % 7 ? RunVerdict::clearCard(2) : RunVerdict::partial(1, 2);
    r.copies = {"Red", "Blue"};
    r.cameraID = "sony:" + std::to_string(i % 20);
    r.verifiedCopies = 2;
    r.bytesCopied = 38'000'000'000LL;
    h.runs.push_back(std::move(r));
  }
  for (int i = 0; i < gear; ++i) {
    GearRecord g;
    // Only the volume id and the last-seen time differ between cards; all share one name, prefix
    // and model key.
    g.volumeUUID = "UUID-" + std::to_string(i);
    g.name = "A7";
    g.prefix = "A7_";
    g.folderPattern = "{yyyy}/{yyyy}-{mm}-{month}";
    g.presetID = "sony";
    g.modelKey = "sony:A7";
    g.lastSeen = Date{1.7e9 + i};
    h.gear.push_back(std::move(g));
  }
  return h;
}

// One fixed path in the system's temporary folder serves both file benchmarks, so each removes the
// old file before it starts.
const std::filesystem::path& benchFile() {
  static std::filesystem::path path = [] {
    auto folder = std::filesystem::temp_directory_path() / "vessik-bench-runs";
    std::filesystem::create_directories(folder);
    return folder / "runs.json";
  }();
  return path;
}

void BM_SaveHistory10000(benchmark::State& state) {
  std::filesystem::remove(benchFile());
  auto store = RunStore::load(benchFile());
  // Built once outside the loop, so the timing covers the assignment and the write, not the making
  // of 10,000 records.
  RunHistory h = bigHistory(10'000, 20);
  int i = 0;
  for (auto _ : state) {
    h.secondCopyNudgeAt = ++i;  // a real change: every assignment writes the whole file
    store->setHistory(h);
  }
  state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(benchFile()));
}
BENCHMARK(BM_SaveHistory10000)->Unit(benchmark::kMillisecond);

void BM_LoadHistory10000(benchmark::State& state) {
  {
    // The inner block ends this store before the timing starts, so the loop reads only what
    // reached the disk.
    std::filesystem::remove(benchFile());
    auto store = RunStore::load(benchFile());
    store->setHistory(bigHistory(10'000, 20));
  }
  double grown = 0;
  for (auto _ : state) {
    double before = heapInUse();
    auto store = RunStore::load(benchFile());
    benchmark::DoNotOptimize(store->history().runs.size());
    // Taken while the store is still alive, so it counts what a loaded history holds. The store is
    // freed at the end of each iteration, which keeps loads from adding up, and the largest growth
    // is kept.
    grown = std::max(grown, heapInUse() - before);
  }
  state.counters["heap_growth_MiB"] = grown / (1024.0 * 1024.0);
}
BENCHMARK(BM_LoadHistory10000)->Unit(benchmark::kMillisecond);

void BM_PlanMatch1000Gear(benchmark::State& state) {
  RunHistory h = bigHistory(0, 1000);
  MountedVolume card;
  // Equals none of the ids UUID-0 to UUID-999, so no card can be matched by its volume, while the
  // model below is the one that all 1,000 share.
  card.uuid = "not remembered";
  CardCamera camera;
  camera.preset = CameraPreset::sony();
  camera.model = "A7";
  for (auto _ : state) benchmark::DoNotOptimize(planMatch(h, card, camera, 1));
}
BENCHMARK(BM_PlanMatch1000Gear)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
