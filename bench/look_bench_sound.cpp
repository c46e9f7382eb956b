// The desk's sounds: synthesising each distinct sound the callers ring, and the share videos'
// stamp track (two strikes at 3.6 s of 6 s).
#include <benchmark/benchmark.h>

#include "look/desk_sound.hpp"

namespace {

using vessik::app::DeskSound;

void BM_Synthesize(benchmark::State& state) {
  const DeskSound sound{state.range(0) != 0, static_cast<int>(state.range(1))};
  for (auto _ : state) benchmark::DoNotOptimize(vessik::app::synthesizeDeskSound(sound));
}
BENCHMARK(BM_Synthesize)
    ->ArgNames({"stamp", "strikes"})
    ->Args({0, 1})
    ->Args({0, 2})
    ->Args({1, 0})
    ->Args({1, 1})
    ->Args({1, 2})
    ->Unit(benchmark::kMillisecond);

void BM_StampTrack(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(vessik::app::stampTrack(2, 3.6, 6.0));
}
BENCHMARK(BM_StampTrack)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
