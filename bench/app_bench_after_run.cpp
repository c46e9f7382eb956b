// After a run on the GUI thread: how soon the rules' advice shows while a model takes 2 s, and
// how long the review of 1,000 new files holds the GUI thread (its start and the storing of its
// flags). The model and the checks run on the thread pool, as in the app.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <chrono>
#include <condition_variable>
#include <mutex>

#include "Vessik/run/run_model.hpp"
#include "Vessik/run/run_services.hpp"

using namespace vessik;
using namespace vessik::app;

namespace {

/// Answers after two seconds unless stopped first.
class SlowBrain : public agent::AgentBrain {
 public:
  agent::AgentOutput advise(const agent::AgentFacts&, agent::AgentTask,
                            std::stop_token stop) override {
    std::mutex mutex;
    std::condition_variable_any wake;
    std::unique_lock lock(mutex);
    wake.wait_for(lock, stop, std::chrono::seconds(2), [] { return false; });
    agent::AgentOutput output;
    output.whyLine = "Ready when you are.";
    return output;
  }
};

class SlowAssistant : public Assistant {
 public:
  agent::VessikAgent agent() const override {
    return agent::VessikAgent(std::make_shared<SlowBrain>());
  }
  std::optional<std::string> brainName() const override { return "Ollama"; }
  void warmUp() override {}
};

/// Flags every file it is given.
class FlagEverything : public ReviewChecks {
 public:
  std::vector<ReviewFlag> check(const std::vector<std::filesystem::path>& files,
                                const RunControl*) const override {
    std::vector<ReviewFlag> flags;
    for (const auto& file : files)
      flags.push_back({file.string(), ReviewFlag::Reason::blurry, "sharpness 3"});
    return flags;
  }
  std::vector<ReviewFlag> emptyFiles(const std::filesystem::path&) const override { return {}; }
};

std::unique_ptr<RunModel> plannedModel(RunModel::Services services) {
  auto model = std::make_unique<RunModel>(std::move(services));
  using F = RunModel::Field;
  CardCamera camera;
  camera.preset = *CameraPreset::withId("sony");
  camera.model = "ILCE-7M4";
  MountedVolume card;
  card.url = "/media/bench/CARD";
  model->set(F::card, &RunState::card, std::optional<MountedVolume>{card});
  model->set(F::camera, &RunState::camera, std::optional<CardCamera>{camera});
  PlanReport report;
  report.media = report.wouldCopy = 1000;
  model->set(F::report, &RunState::report, std::optional<PlanReport>{report});
  model->set(F::targets, &RunState::targets, std::vector<CopyTarget>{{"A", "/media/bench/A"}});
  model->setStage(Stage::plan);
  return model;
}

void rulesAdviceWhileTheModelThinks(benchmark::State& state) {
  RunModel::Services services;
  services.assistant = std::make_shared<SlowAssistant>();
  auto model = plannedModel(services);
  int name = 0;
  for (auto _ : state) {
    state.PauseTiming();
    // New facts each time, so every ask starts a request.
    model->set(RunModel::Field::cameraName, &RunState::cameraName,
               "Camera " + std::to_string(++name));
    state.ResumeTiming();
    model->askAdvice(AgentTask::plan);
    if (!model->state().planAdvice) state.SkipWithError("no rules advice");
  }
  model.reset();  // stops the model requests still waiting
}
BENCHMARK(rulesAdviceWhileTheModelThinks)->Unit(benchmark::kMicrosecond);

void reviewOf1000NewFilesOnTheGuiThread(benchmark::State& state) {
  RunModel::Services services;
  services.review = std::make_shared<FlagEverything>();
  auto model = plannedModel(services);
  for (int i = 0; i < 1000; ++i)
    model->appendNewFile(1, "2024/05/C" + std::to_string(1000 + i) + ".MP4");
  RunSummary summary;
  summary.verifiedCopies = {1};
  model->set(RunModel::Field::summary, &RunState::summary, std::optional<RunSummary>{summary});
  model->setStage(Stage::done);
  double longest = 0;
  for (auto _ : state) {
    QElapsedTimer timer;
    timer.start();
    model->reviewNewFiles(summary);
    longest = std::max(longest, timer.nsecsElapsed() / 1e6);
    // Wait for the flags, timing each turn of the event loop that handles them.
    while (model->state().reviewing) {
      QElapsedTimer turn;
      turn.start();
      QCoreApplication::processEvents();
      longest = std::max(longest, turn.nsecsElapsed() / 1e6);
    }
  }
  state.counters["longestGuiMs"] = longest;
}
BENCHMARK(reviewOf1000NewFilesOnTheGuiThread)->Unit(benchmark::kMillisecond);

}  // namespace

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
