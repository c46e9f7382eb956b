// The mascot's drawing: parsing an outline, painting a figure 260 wide (outlines parsed on every
// paint, as the figure does), and one frame of the desk stage in the software renderer.
#include <QtQml/qqmlextensionplugin.h>
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include "look/figure_painter.hpp"
#include "look/path_data.hpp"
#include "qml/clock.hpp"

Q_IMPORT_QML_PLUGIN(Vessik_LookPlugin)

namespace {

using namespace vessik::app;

void BM_ParseOutline60(benchmark::State& state) {
  const std::string outline = "M50 63Q55 59 60 63Q65 59 70 63Q65 66 60 64Q55 66 50 63Z";  // 56
  const std::string text = outline + "M1 2";                                              // 60
  for (auto _ : state) benchmark::DoNotOptimize(parsePathData(text));
}
BENCHMARK(BM_ParseOutline60);

void BM_PaintFigure260(benchmark::State& state) {
  QImage image(260, 347, QImage::Format_ARGB32_Premultiplied);
  VessikLook look;
  look.hat = VessikHat::ballCap;
  look.face = VessikFace::shades;
  for (auto _ : state) {
    image.fill(Qt::transparent);
    QPainter painter(&image);
    paintFigure(painter, look, FigurePose{}, 260);
  }
}
BENCHMARK(BM_PaintFigure260)->Unit(benchmark::kMicrosecond);

void BM_StageFrame400x560(benchmark::State& state) {
  QQmlEngine engine;
  engine.addImportPath("qrc:/qt/qml");
  QQmlComponent component(&engine);
  component.setData(
      "import Vessik.Look\nDeskVessikStage { showDesk: true; asleep: true; arrivals: \"2 new\" }",
      QUrl());
  auto* stage = qobject_cast<QQuickItem*>(component.create());
  if (!stage) {
    state.SkipWithError(qPrintable(component.errorString()));
    return;
  }
  QQuickWindow window;
  stage->setParentItem(window.contentItem());
  window.resize(400, 560);
  window.show();
  double t = 0;
  for (auto _ : state) {
    // Each frame moves the clock: the dozing figure breathes and its letters drift, so the
    // figure and the letters draw afresh.
    t += 1.0 / 60;
    ClockSingleton::instance()->setNow(t);
    benchmark::DoNotOptimize(window.grabWindow());
  }
  delete stage;
}
BENCHMARK(BM_StageFrame400x560)->Unit(benchmark::kMillisecond);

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
