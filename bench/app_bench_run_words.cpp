// The plan column's words as a window reads them on each redraw: the current question and the
// plan checks for two copies and five found places, free space read from the file system.

#include <benchmark/benchmark.h>

#include <filesystem>

#include "Vessik/runwords/plan_checks.hpp"
#include "Vessik/runwords/plan_questions.hpp"
#include "engine/backup/sources/posix_volume_inspector.hpp"

using namespace vessik;
using namespace vessik::app;

namespace {

// The state, history and folders that both benchmarks read. view() hands out the addresses of
// history and inspector, so a fixture has to outlive the views made from it.
struct Fixture {
  std::filesystem::path root = std::filesystem::temp_directory_path() / "vessik-bench-run-words";
  RunState state;
  RunHistory history;
  POSIXVolumeInspector inspector;

  Fixture() {
    // The copy folders must exist before a view is read, because the inspector asks the real file
    // system about them.
    std::filesystem::create_directories(root / "red");
    std::filesystem::create_directories(root / "blue");
    state.stage = Stage::plan;
    state.copyCount = 2;
    state.targets = {{"Red", root / "red"}, {"Blue", root / "blue"}};
    PlanReport report;
    report.media = 400;
    // The counts agree with each other: 380 to copy and 20 already safe make the 400 media, and
    // the five places below add up to 380.
    report.wouldCopy = 380;
    report.alreadySafe = 20;
    report.bytes = 40'000'000'000;
    report.neededBytes = {{1, 1'000}, {2, 1'000}};
    report.helpersSkipped = 12;
    report.places = {{"Lisbon", 120}, {"Porto", 80}, {"Braga", 80}, {"Sintra", 60}, {"Faro", 40}};
    report.clipGaps = {{42, 42, 4}, {50, 52, 4}};
    state.report = report;
    history.placeNames = {{"Porto", "Oporto"}};
  }
  ~Fixture() { std::filesystem::remove_all(root); }
  RunView view() const {
    RunView v{state};
    v.history = &history;
    v.inspector = &inspector;
    // Home is offered as a choice but is not among the targets, so the choices outnumber the two
    // copies.
    v.copyChoices = {{"Red", root / "red"}, {"Blue", root / "blue"}, {"Home", root}};
    return v;
  }
};

void BM_CurrentQuestion(benchmark::State& run) {
  Fixture fixture;
  // The view is built inside the timed loop, so filling its three copy choices counts towards the
  // result.
  for (auto _ : run) benchmark::DoNotOptimize(currentQuestion(fixture.view()));
}
BENCHMARK(BM_CurrentQuestion)->Unit(benchmark::kMicrosecond);

void BM_PlanChecks(benchmark::State& run) {
  Fixture fixture;
  for (auto _ : run) benchmark::DoNotOptimize(planChecks(fixture.view()));
}
BENCHMARK(BM_PlanChecks)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
