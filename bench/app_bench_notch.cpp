// The pill's state as the panel, the pill and the tray read it: 100,000 evaluations a round
// through the run model (its words included) in the carry, plan and done stages.

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include "Vessik/foundation/clock.hpp"
#include "Vessik/run/run_model.hpp"

using namespace vessik;
using namespace vessik::app;

namespace {

// Times how long a run model takes to work out its pill state, at three stages of one made-up run.
// The model is filled once per benchmark, ahead of the timed loop, and nothing changes it or its
// clock afterwards, so each call starts from the same data. An iteration covers this many calls:
// 100 ms reported means 1 microsecond a call.
constexpr int evaluations = 100'000;

// The model keeps a pointer to the clock, so the caller's clock must outlive it; the benchmark
// declares the clock first.
std::unique_ptr<RunModel> modelIn(Stage stage, ManualClock& clock) {
  RunModel::Services services;
  services.clock = &clock;
  auto model = std::make_unique<RunModel>(services);
  MountedVolume card;
  card.url = "/media/card";
  card.name = "CARD";
  model->set(RunModel::Field::card, &RunState::card, std::optional(card));
  model->set(RunModel::Field::targets, &RunState::targets,
             std::vector<CopyTarget>{{"Red", "/media/red"}, {"Blue", "/media/blue"}});
  model->set(RunModel::Field::copyCount, &RunState::copyCount, 2);
  PlanReport report;
  // The figures agree with each other: 380 files to copy and 20 already safe make 400.
  report.media = 400;
  report.wouldCopy = 380;
  report.alreadySafe = 20;
  model->set(RunModel::Field::report, &RunState::report, std::optional(report));
  ProgressEvent progress;
  progress.bytesDone = 4'000'000'000;
  progress.bytesTotal = 9'000'000'000;
  progress.secondsLeft = 250;
  model->set(RunModel::Field::progress, &RunState::progress, std::optional(progress));
  RunSummary summary;
  summary.verdict = RunVerdict::partial(1, 2);
  summary.media = 400;
  // Matches the partial verdict of one copy out of two: copy 1 is verified and copy 2 still waits.
  summary.verifiedCopies = {1};
  summary.waitingCopies = {2};
  // Only the done stage gets a summary; carry and plan are measured without one.
  if (stage == Stage::done)
    model->set(RunModel::Field::summary, &RunState::summary, std::optional(summary));
  // Set last, so the model already holds the data of a stage when it enters it.
  model->set(RunModel::Field::stage, &RunState::stage, stage);
  return model;
}

void BM_NotchState(benchmark::State& run, Stage stage) {
  ManualClock clock;
  auto model = modelIn(stage, clock);
  for (auto _ : run) {
    for (int i = 0; i < evaluations; ++i) benchmark::DoNotOptimize(model->notchState());
  }
}
BENCHMARK_CAPTURE(BM_NotchState, carry, Stage::carry)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_NotchState, plan, Stage::plan)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_NotchState, done, Stage::done)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
