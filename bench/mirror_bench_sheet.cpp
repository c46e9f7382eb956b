// The mirror sheet's frames in the software renderer at 780 × 640, over a plan of 100,000
// missing files in 10,000 folders while copying: its first frame, and a frame after one
// progress update (the copy's bar and line move; the plan stays).
#include <QtQml/qqmlextensionplugin.h>

#include <memory>

#include "Vessik/mirror/mirror_view.hpp"
#include "qml/clock.hpp"
#include "quick_scene_bench.hpp"

Q_IMPORT_QML_PLUGIN(Vessik_LookPlugin)
Q_IMPORT_QML_PLUGIN(Vessik_MirrorPlugin)

using namespace vessik;
using namespace vessik::app;

namespace {

/// The sheet's source over a state made here; a progress update keeps the plan, as the model's do.
class CopyingView : public MirrorView {
 public:
  CopyingView() {
    state_.stage = MirrorStage::copying;
    state_.first = CopyTarget{"Studio SSD", "/media/studio"};
    state_.second = CopyTarget{"Travel Drive", "/media/travel"};
    MirrorPlan plan;
    for (int i = 0; i < 100'000; ++i)
      plan.missingOnB.push_back(
          {"2024/Shoot " + std::to_string(i % 10'000) + "/IMG_" + std::to_string(i) + ".jpg",
           4'200'000, std::nullopt});
    plan.filesOnA = 100'000;
    state_.plan = std::move(plan);
    state_.copying = CopyBytes{0, 420'000'000'000};
    stateChanged(true);
  }
  void progress(std::int64_t done) {
    state_.copying->done = done;
    stateChanged(false);
  }
  const MirrorState& state() const override { return state_; }
  std::vector<CopyTarget> driveChoices() const override { return {*state_.first, *state_.second}; }
  void setFirst(std::optional<CopyTarget>) override {}
  void setSecond(std::optional<CopyTarget>) override {}
  void setThorough(bool) override {}
  void setDirection(MirrorDirection) override {}
  void setShown(bool) override {}
  void compare() override {}
  void copy() override {}
  void stop() override {}
  void reset() override {}

 protected:
  std::optional<std::int64_t> queryFree(const std::filesystem::path&) const override {
    return 1'200'000'000'000;
  }
  std::optional<std::int64_t> queryTotal(const std::filesystem::path&) const override {
    return 2'000'000'000'000;
  }
  Date now() const override { return Date{30}; }
  VessikLook lookValue() const override { return {}; }

 private:
  MirrorState state_;
};

// The model first, so it outlives the sheet that reads it.
struct SheetModel {
  CopyingView model;
};

struct Sheet : SheetModel, vessik::bench::QuickScene {
  bool make() {
    return QuickScene::make(
        "import QtQuick\nimport Vessik.Mirror\n"
        "MirrorSheet { width: 780; height: 640 }",
        {780, 640}, {{"model", QVariant::fromValue<QObject*>(&model)}});
  }
};

void BM_SheetFirstFrame(benchmark::State& state) {
  ClockSingleton::instance()->setNow(0);
  vessik::bench::firstFrames(state, [] {
    auto sheet = std::make_unique<Sheet>();
    return sheet->make() ? std::move(sheet) : nullptr;
  });
}
BENCHMARK(BM_SheetFirstFrame)->Unit(benchmark::kMillisecond);

void BM_SheetFrameAfterProgress(benchmark::State& state) {
  ClockSingleton::instance()->setNow(0);
  Sheet sheet;
  if (!sheet.make()) {
    state.SkipWithError("the sheet did not load");
    return;
  }
  (void)sheet.window.grabWindow();
  std::int64_t done = 0;
  for (auto _ : state) {
    done += 1'000'000'000;
    sheet.model.progress(done);
    benchmark::DoNotOptimize(sheet.window.grabWindow());
  }
}
BENCHMARK(BM_SheetFrameAfterProgress)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return vessik::bench::runQuickBenchmarks(argc, argv); }
