// Comparing two drives of 20,000 small files each, of which 10 % carry other names on the second
// drive. The first quick comparison reads at most one sample per file it cannot settle by size and
// name; the second reads no content at all, its answers coming from the drives' indexes.
// Counters: files and bytes read per comparison, the sampled bytes the comparison expected to read
// (at most 128 KiB per file it could not settle), progress reports, and peak memory.

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>

#include "engine/backup/sources/capture_date_provider.hpp"
#include "engine/backup/records/destination.hpp"
#include "engine/backup/records/run_control.hpp"
#include "engine/vessik_engine.hpp"
#include "engine/backup/sources/volume_inspector.hpp"
#include "engine/mirror/drive_index.hpp"
#include "engine/mirror/drive_walk.hpp"
#include "engine/mirror/fingerprints.hpp"
#include "engine/mirror/mirror_plan.hpp"
#include "engine/mirror/mirror_progress.hpp"

namespace fs = std::filesystem;
using namespace vessik;

namespace {

// Two lazily built statics, a pair of temporary drives and one engine, serve the benchmarks here.
// One shared body runs both quick comparisons: its flag chooses between deleting the index files
// before each iteration and filling them once before the loop, so neither case depends on what ran
// earlier. Reads are measured as the difference between two snapshots of running totals, and a run
// is marked failed if its plan or its read volume is not as expected. The listing benchmark walks
// drive A alone, without the engine.
constexpr int fileCount = 20000;
constexpr int renamedEvery = 10;  // one file in ten has another name on drive B

// An existing directory counts as mounted, so plain temporary folders can play drives; ids and
// sizes are reported as unknown.
struct AllMounted : VolumeInspector {
  bool isMounted(const fs::path& folder) const override { return fs::is_directory(folder); }
  std::optional<std::string> deviceID(const fs::path&) const override { return {}; }
  std::optional<std::int64_t> freeBytes(const fs::path&) const override { return {}; }
  bool isInternal(const fs::path&) const override { return false; }
  std::optional<std::int64_t> totalBytes(const fs::path&) const override { return {}; }
};

struct NoDates : CaptureDateProvider {
  std::optional<Date> captureDate(const fs::path&) const override { return {}; }
  std::optional<std::string> place(const fs::path&) const override { return {}; }
  std::optional<CameraMake> cameraMake(const fs::path&) const override { return {}; }
};

void put(const fs::path& file, const std::string& bytes) {
  std::ofstream out(file, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Two drives under one temporary folder, removed at exit.
struct Drives {
  fs::path base;
  Destination a;
  Destination b;
  std::int64_t bytesPerDrive = 0;

  Drives() {
    std::string pattern = (fs::temp_directory_path() / "vessik-bench-XXXXXX").string();
    // mkdtemp fills in the six X's inside the buffer, so it needs a mutable string; the result is
    // copied into base before that string goes away.
    base = ::mkdtemp(pattern.data());
    a = Destination{1, "A", base / "A"};
    b = Destination{2, "B", base / "B"};
    std::mt19937_64 random(42);
    std::uniform_int_distribution<int> sizes(200, 3000);
    for (int i = 0; i < fileCount; ++i) {
      char folder[32];
      char name[32];
      // 500 files go to a folder: file 1234 lands in 102CAM, and 20,000 files fill 100CAM to
      // 139CAM.
      std::snprintf(folder, sizeof folder, "DCIM/%03dCAM", 100 + i / 500);
      std::snprintf(name, sizeof name, "IMG_%05d.JPG", i);
      std::string bytes(static_cast<std::size_t>(sizes(random)), '\0');
      for (auto& c : bytes) c = static_cast<char>(random());
      bytesPerDrive += static_cast<std::int64_t>(bytes.size());
      fs::create_directories(a.url / folder);
      fs::create_directories(b.url / folder);
      put(a.url / folder / name, bytes);
      // File 10 is IMG_00010.JPG on A and renamed_IMG_00010.JPG on B with identical bytes, so size
      // and name cannot settle it; 2,000 files are like this.
      std::string nameOnB = i % renamedEvery == 0 ? "renamed_" + std::string(name) : name;
      put(b.url / folder / nameOnB, bytes);
    }
  }
  ~Drives() {
    std::error_code ec;
    // The error_code form does not throw on a file system error; an exception leaving a destructor
    // would end the process.
    fs::remove_all(base, ec);
  }
  // A missing index file is no error, so this also works before the first comparison.
  void forgetIndexes() const {
    fs::remove(a.url / DriveIndex::fileName);
    fs::remove(b.url / DriveIndex::fileName);
  }
};

const Drives& drives() {
  static Drives instance;
  return instance;
}

VessikEngine& engine() {
  static VessikEngine instance(std::make_shared<AllMounted>(), std::make_shared<NoDates>(),
                               fs::temp_directory_path() / "vessik-bench-journal");
  return instance;
}

double peakMegabytes() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  // Linux gives ru_maxrss in KiB. It is the highest value since the process began and never falls,
  // so it includes the fixture and earlier benchmarks.
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

void compare(benchmark::State& state, bool fresh) {
  const Drives& d = drives();
  if (!fresh) {
    RunControl control;
    engine().mirrorPlan(d.a, d.b, false, control, {});  // the indexes the timed runs rely on
  }
  ContentReads reads{};
  int progressReports = 0;
  std::int64_t sampledBytes = 0;
  for (auto _ : state) {
    if (fresh) {
      state.PauseTiming();
      // A comparison leaves indexes behind, so from the second iteration on they must go, outside
      // the timing, for it to count as a first one.
      d.forgetIndexes();
      state.ResumeTiming();
    }
    RunControl control;
    ContentReads before = contentReadsSoFar();
    progressReports = 0;
    sampledBytes = 0;
    MirrorPlan plan = engine().mirrorPlan(d.a, d.b, false, control, [&](const MirrorProgress& p) {
      ++progressReports;
      sampledBytes = p.bytesToRead;
    });
    ContentReads after = contentReadsSoFar();
    reads = {after.files - before.files, after.bytes - before.bytes};
    if (!plan.isInStep()) state.SkipWithError("the drives should be in step");
    // Without a progress report sampledBytes stays 0, and then a single byte read fails the run.
    if (reads.bytes > sampledBytes) state.SkipWithError("read more than the samples");
  }
  state.counters["filesRead"] = static_cast<double>(reads.files);
  state.counters["bytesRead"] = static_cast<double>(reads.bytes);
  state.counters["sampledBytes"] = static_cast<double>(sampledBytes);
  state.counters["progress"] = progressReports;
  state.counters["peakMB"] = peakMegabytes();
}

void BM_FirstQuickCompare(benchmark::State& state) { compare(state, true); }
void BM_SecondQuickCompare(benchmark::State& state) { compare(state, false); }

void BM_ListOneDrive(benchmark::State& state) {
  const Drives& d = drives();
  for (auto _ : state) {
    std::vector<MirrorSkip> skips;
    std::vector<MirrorFile> files;
    walkDrive(d.a.url, "", skips, files);
    benchmark::DoNotOptimize(files.data());
  }
  state.counters["peakMB"] = peakMegabytes();
}

}  // namespace

// In the default order the listing runs before the comparisons, so its peakMB does not include
// theirs.
BENCHMARK(BM_ListOneDrive)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_FirstQuickCompare)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_SecondQuickCompare)->Unit(benchmark::kMillisecond)->Iterations(5);

BENCHMARK_MAIN();
