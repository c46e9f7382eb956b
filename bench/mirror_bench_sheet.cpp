// The mirror sheet's frames in the software renderer at 780 × 640, over a plan of 100,000
// missing files in 10,000 folders while copying: its first frame, and a frame after one
// progress update (the copy's bar and line move; the plan stays).
#include <QtQml/qqmlextensionplugin.h>
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <memory>

#include "Vessik/mirror/mirror_view.hpp"
#include "qml/clock.hpp"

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

struct Sheet {
  CopyingView model;
  QQmlEngine engine;
  std::unique_ptr<QQuickItem> item;
  QQuickWindow window;
  bool make() {
    engine.addImportPath("qrc:/qt/qml");
    QQmlComponent component(&engine);
    component.setData(
        "import QtQuick\nimport Vessik.Mirror\n"
        "MirrorSheet { width: 780; height: 640 }",
        QUrl());
    item.reset(qobject_cast<QQuickItem*>(
        component.createWithInitialProperties({{"model", QVariant::fromValue<QObject*>(&model)}})));
    if (!item) return false;
    item->setParentItem(window.contentItem());
    window.resize(780, 640);
    window.show();
    return true;
  }
};

void BM_SheetFirstFrame(benchmark::State& state) {
  ClockSingleton::instance()->setNow(0);
  for (auto _ : state) {
    state.PauseTiming();
    auto sheet = std::make_unique<Sheet>();
    if (!sheet->make()) {
      state.SkipWithError("the sheet did not load");
      return;
    }
    state.ResumeTiming();
    benchmark::DoNotOptimize(sheet->window.grabWindow());
    state.PauseTiming();
    sheet.reset();
    state.ResumeTiming();
  }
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

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  qputenv("QT_QUICK_BACKEND", "software");
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
