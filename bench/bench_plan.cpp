// Planning a card of 10,000 files onto two copies whose manifests already list 100,000 files each
// (all still on the copies). Half the card was backed up before and is found by size and name;
// the other half would be copied. The fixture is made in a child process so that its memory does
// not count towards the plan's.
// Counters: peak memory of the process (MB), after the first plan and in all, the first plan's
// time (it parses the manifests; the timed plans find them unchanged), existence tests per card
// file, and the plan's counts.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/backup/records/run_request.hpp"
#include "engine/backup/store/manifest.hpp"
#include "engine/core/file_ops.hpp"
#include "engine/vessik_engine.hpp"

namespace fs = std::filesystem;
using namespace vessik;

namespace {

constexpr int cardFiles = 10000;
constexpr int knownFiles = 100000;
constexpr int alreadyBackedUp = cardFiles / 2;

struct AllMounted : VolumeInspector {
  bool isMounted(const fs::path& folder) const override { return fs::is_directory(folder); }
  std::optional<std::string> deviceID(const fs::path& path) const override {
    return path.filename().string();
  }
  std::optional<std::int64_t> freeBytes(const fs::path&) const override { return {}; }
  bool isInternal(const fs::path&) const override { return false; }
  std::optional<std::int64_t> totalBytes(const fs::path&) const override { return {}; }
};

struct NoDates : CaptureDateProvider {
  std::optional<Date> captureDate(const fs::path&) const override { return {}; }
  std::optional<std::string> place(const fs::path&) const override { return {}; }
  std::optional<CameraMake> cameraMake(const fs::path&) const override { return {}; }
};

// A file of the given size without writing its bytes (sparse): sizes are all the plan reads.
void sized(const fs::path& file, std::int64_t size) {
  int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0 || ::ftruncate(fd, size) != 0) std::abort();
  ::close(fd);
}

std::string cardName(int i) { return "IMG_" + std::to_string(10000 + i) + ".JPG"; }
std::int64_t cardSize(int i) { return 100000 + i; }

void makeFixture(const fs::path& base) {
  for (int i = 0; i < cardFiles; ++i) {
    fs::path folder = base / "card/DCIM" / (std::to_string(100 + i / 1000) + "MEDIA");
    if (i % 1000 == 0) fs::create_directories(folder);
    sized(folder / cardName(i), cardSize(i));
  }
  for (const char* copy : {"copy1", "copy2"}) {
    std::vector<ManifestEntry> entries;
    entries.reserve(knownFiles);
    for (int i = 0; i < knownFiles; ++i) {
      ManifestEntry e;
      e.sha256 = std::string(64, 'a');
      const bool fromCard = i < alreadyBackedUp;
      e.originalName = fromCard ? cardName(i) : "DSC" + std::to_string(i) + ".JPG";
      std::string folder = "old/" + std::to_string(i / 500);
      e.path = folder + "/" + e.originalName;
      // Sizes of files from elsewhere never meet the card's.
      e.size = fromCard ? cardSize(i) : 1000000 + i;
      e.captureDate = Date{1.7e9};
      e.camera = "Camera";
      e.runId = "20240101-000000-00000000";
      if (i % 500 == 0) fs::create_directories(base / copy / folder);
      sized(base / copy / e.path, e.size);
      entries.push_back(std::move(e));
    }
    Manifest::appendEntries(entries, base / copy);
  }
}

struct Fixture {
  fs::path base;
  Fixture() {
    std::string pattern = (fs::temp_directory_path() / "vessik-bench-plan-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) std::abort();
    base = pattern;
    pid_t child = ::fork();
    if (child == 0) {
      makeFixture(base);
      std::_Exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) std::abort();
  }
  ~Fixture() {
    std::error_code ec;
    fs::remove_all(base, ec);
  }
};

const Fixture& fixture() {
  static Fixture f;
  return f;
}

double peakMegabytes() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

void BM_PlanTenThousandFilesOntoTwoLargeCopies(benchmark::State& state) {
  const fs::path& base = fixture().base;
  VessikEngine engine(std::make_shared<AllMounted>(), std::make_shared<NoDates>(),
                      base / "Journal");
  RunRequest request(
      base / "card", {{1, "One", base / "copy1"}, {2, "Two", base / "copy2"}}, std::nullopt,
      CameraProfile("Camera", "", "{yyyy}/{yyyy}-{mm}-{month}", "", CameraPreset::other()),
      RunRequest::newJobId(), 8 << 20, "UTC");
  CountingFileOps counting;
  ScopedFileOps scoped(counting);
  // The first plan reads both manifests; the timed ones find them unchanged and parse nothing.
  state.counters["startMB"] = peakMegabytes();
  const auto coldStart = std::chrono::steady_clock::now();
  PlanReport report = engine.plan(request, [](const EngineEvent&) {});
  state.counters["firstPlanMs"] =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - coldStart)
          .count();
  state.counters["firstPlanPeakMB"] = peakMegabytes();
  for (auto _ : state) {
    report = engine.plan(request, [](const EngineEvent&) {});
    benchmark::DoNotOptimize(report);
  }
  state.counters["peakMB"] = peakMegabytes();
  state.counters["existenceTestsPerFile"] =
      static_cast<double>(counting.existenceTests.load()) /
      (static_cast<double>(state.iterations() + 1) * cardFiles);
  state.counters["wouldCopy"] = report.wouldCopy;
  state.counters["alreadySafe"] = report.alreadySafe;
}
BENCHMARK(BM_PlanTenThousandFilesOntoTwoLargeCopies)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
