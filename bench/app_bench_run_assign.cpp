// Assigning the run model a field the value it already holds: stored silently, no signal, no
// words queued. Views assign on every redraw, so this must stay far under a microsecond.

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include "Vessik/run/run_model.hpp"

using namespace vessik;
using namespace vessik::app;

namespace {

void BM_EqualAssignment(benchmark::State& run) {
  ManualClock clock;
  RunModel::Services services;
  services.clock = &clock;
  RunModel model(services);
  model.set(RunModel::Field::cameraName, &RunState::cameraName, std::string("Hero 9 Black"));
  for (auto _ : run) {
    benchmark::DoNotOptimize(
        model.set(RunModel::Field::cameraName, &RunState::cameraName, std::string("Hero 9 Black")));
    benchmark::DoNotOptimize(model.set(RunModel::Field::copyCount, &RunState::copyCount, 1));
  }
}
BENCHMARK(BM_EqualAssignment)->Unit(benchmark::kNanosecond);

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
