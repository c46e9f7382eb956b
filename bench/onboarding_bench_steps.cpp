// The first-run flow's costs: the meet card painted and PNG-encoded, one keystroke in the name
// field (its "setup.json" write), a step change's frame of the flow at 1100 × 760 in the software
// renderer, and how late a 16 ms heartbeat on the GUI thread runs while a volume listing blocks
// for a second on its worker.
#include <QtQml/qqmlextensionplugin.h>
#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "Vessik/foundation/clock.hpp"
#include "Vessik/foundation/setup_store.hpp"
#include "Vessik/onboarding/brain_setup.hpp"
#include "Vessik/onboarding/onboarding_model.hpp"
#include "look/fonts.hpp"
#include "look/meet_card.hpp"
#include "quick_scene_bench.hpp"
#include "support/program_path.hpp"

Q_IMPORT_QML_PLUGIN(Vessik_LookPlugin)
Q_IMPORT_QML_PLUGIN(Vessik_OnboardingPlugin)

namespace {

using namespace vessik;
using namespace vessik::app;

// A store in a folder of its own, a model set-up held ready and the flow's model over them.
struct Flow {
  QTemporaryDir dir;
  ManualClock clock;
  std::unique_ptr<SetupStore> store = SetupStore::load(dir.filePath("setup.json").toStdString());
  std::unique_ptr<BrainSetup> brain;
  std::unique_ptr<OnboardingModel> model;

  explicit Flow(OnboardingServices services = {}) {
    BrainSetupServices brainServices;
    brainServices.clock = &clock;
    brain = std::make_unique<BrainSetup>(std::move(brainServices));
    brain->hold(BrainSetup::State::of(BrainSetup::State::Kind::ollamaReady), "llama3.2:3b");
    services.clock = &clock;
    model = std::make_unique<OnboardingModel>(*store, *brain, std::move(services));
  }
};

void BM_MeetCardPng(benchmark::State& state) {
  VessikSetup setup;
  setup.name = "Pip";
  for (auto _ : state) benchmark::DoNotOptimize(meetCardPng(setup));
}
BENCHMARK(BM_MeetCardPng)->Unit(benchmark::kMillisecond);

// A keystroke's cost on the GUI thread: the setup is stored and its write handed to the store's
// writer thread. Keys that arrive while a write runs are written together, so a fast typist makes
// fewer writes than keys; every value is on disk once the store is flushed.
void BM_NameKeystroke(benchmark::State& state) {
  Flow flow;
  QString name;
  std::int64_t keys = 0;
  const int before = flow.store->writes();
  for (auto _ : state) {
    name = name.size() >= 16 ? QString() : name + QChar(static_cast<char16_t>(u'a' + name.size()));
    flow.model->setName(name);
    ++keys;
  }
  flow.store->flush();
  state.counters["writes_per_key"] =
      static_cast<double>(flow.store->writes() - before) / static_cast<double>(keys);
}
BENCHMARK(BM_NameKeystroke)->Unit(benchmark::kMillisecond);

void BM_StepChangeFrame1100x760(benchmark::State& state) {
  Flow flow;
  vessik::bench::QuickScene scene;
  if (!scene.make("import Vessik.Onboarding\nOnboardingView { width: 1100; height: 760 }",
                  QSize(1100, 760), {{"model", QVariant::fromValue(flow.model.get())}})) {
    state.SkipWithError("the flow did not load");
    return;
  }
  (void)scene.window.grabWindow();
  int index = 1;
  for (auto _ : state) {
    index = index % 4 + 1;  // access, brain, cameras, suit-up, round again
    flow.model->goIndex(index);
    benchmark::DoNotOptimize(scene.window.grabWindow());
  }
}
BENCHMARK(BM_StepChangeFrame1100x760)->Unit(benchmark::kMillisecond);

// A listing that blocks a second on its worker; the heartbeat's worst lateness is the figure.
void BM_HeartbeatDuringBlockedListing(benchmark::State& state) {
  QTemporaryDir volume;
  std::vector<std::jthread> workers;
  double worst = 0;
  for (auto _ : state) {
    OnboardingServices services;
    services.volumes = [&] {
      MountedVolume v;
      v.url = volume.path().toStdString();
      v.isEjectable = true;
      return std::vector<MountedVolume>{v};
    };
    services.background = [&workers](std::function<void()> work) {
      workers.emplace_back([work = std::move(work)] {
        std::this_thread::sleep_for(std::chrono::seconds(1));
        work();
      });
    };
    Flow flow(std::move(services));
    flow.model->goIndex(1);
    QElapsedTimer beat;
    QTimer heartbeat;
    heartbeat.setTimerType(Qt::PreciseTimer);
    qint64 last = 0;
    QObject::connect(&heartbeat, &QTimer::timeout, [&] {
      const qint64 now = beat.elapsed();
      worst = std::max(worst, static_cast<double>(now - last - 16));
      last = now;
    });
    beat.start();
    heartbeat.start(16);
    flow.model->allowVolumes();
    QEventLoop loop;
    QObject::connect(flow.model.get(), &OnboardingModel::volumeAccessChanged, &loop,
                     &QEventLoop::quit);
    loop.exec();
    heartbeat.stop();
    for (auto& worker : workers) worker.join();
    workers.clear();
  }
  state.counters["worst_delay_ms"] = worst;
}
BENCHMARK(BM_HeartbeatDuringBlockedListing)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  qputenv("QT_QUICK_BACKEND", "software");
  QGuiApplication app(argc, argv);
  registerFonts(vessik::build_tree::besideProgram(VESSIK_BENCH_RESOURCES), [](const QString&) {});
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
