// Place names and capture dates: loading the shipped city table (time and heap it holds), nearest
// over 100,000 random points, and 100,000 cached capture-date asks (one stat and one lookup each).

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <filesystem>
#include <random>

#include "engine/core/atomic_file.hpp"
#include "engine/devices/media_capture_dates.hpp"

using namespace vessik;
namespace fs = std::filesystem;

namespace {

void BM_LoadTable(benchmark::State& state) {
  double heap = 0;
  for (auto _ : state) {
    double before = static_cast<double>(mallinfo2().uordblks);
    PlaceNames names(PlaceNames::defaultTable());
    benchmark::DoNotOptimize(names.nearest(48.85, 2.35));
    heap = static_cast<double>(mallinfo2().uordblks) - before;
  }
  state.counters["heap_MiB"] = heap / (1024.0 * 1024.0);
}
BENCHMARK(BM_LoadTable)->Unit(benchmark::kMillisecond);

void BM_Nearest100000(benchmark::State& state) {
  PlaceNames names(PlaceNames::defaultTable());
  names.nearest(48.85, 2.35);
  std::mt19937 random(7);
  std::uniform_real_distribution<double> lat(-60, 70), lon(-180, 180);
  std::vector<std::pair<double, double>> points;
  for (int i = 0; i < 100'000; ++i) points.emplace_back(lat(random), lon(random));
  for (auto _ : state)
    for (const auto& [a, b] : points) benchmark::DoNotOptimize(names.nearest(a, b));
  state.counters["per_point_us"] = benchmark::Counter(
      100'000, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert,
      benchmark::Counter::kIs1000);
}
BENCHMARK(BM_Nearest100000)->Unit(benchmark::kMillisecond);

void BM_CachedAsks100000(benchmark::State& state) {
  fs::path file = fs::temp_directory_path() / "vessik-bench-capture.jpg";
  writeFileAtomically(file, std::string(1000, 'x'));
  MediaCaptureDates dates;
  dates.captureDate(file);
  for (auto _ : state)
    for (int i = 0; i < 100'000; ++i) benchmark::DoNotOptimize(dates.captureDate(file));
  fs::remove(file);
}
BENCHMARK(BM_CachedAsks100000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
