// The sort's board: one frame at 1080 × 340 with 12 destinations and 36 planes in the air, on
// the CPU raster engine, with the app's fonts (the aim is at most 4 ms a frame): a frame of the
// animation, frames while counts grow, and a first frame, which draws the dashed lanes.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include "look/fonts.hpp"
#include "look/hub_scene.hpp"
#include "support/program_path.hpp"

namespace {

using namespace vessik::app;

HubScene busyBoard() {
  HubScene scene;
  const char* names[] = {"Lisbon, Portugal",
                         "Porto",
                         "June 2025",
                         "Drone footage",
                         "Mar 3 to Mar 9, Alps",
                         "Screenshots",
                         "Clips · Slow motion",
                         "Madeira island walks",
                         "Family",
                         "Night sky",
                         "Birthday",
                         "more rows"};
  for (int i = 0; i < 12; ++i) {
    const std::string id = i == 11 ? "more" : "trip-" + std::to_string(i);
    scene.destinations.push_back(
        {id, i == 11 ? "+7" : "C" + std::to_string(i), names[i], 40 * (12 - i), i});
  }
  for (int i = 0; i < 36; ++i)
    scene.flights.emplace_back(scene.destinations[static_cast<std::size_t>(i % 12)].id,
                               100 - 1.1 * (i + 0.5) / 36);
  scene.seen = 1234;
  scene.total = 5678;
  scene.folder = "Summer 2025";
  return scene;
}

void BM_HubFrame1080x340(benchmark::State& state) {
  const HubScene scene = busyBoard();
  QImage image(1080, 340, QImage::Format_ARGB32_Premultiplied);
  std::size_t planes = 0;
  for (auto _ : state) {
    image.fill(Qt::transparent);
    QPainter painter(&image);
    scene.draw(painter, QSizeF(1080, 340), 100, true, Appearance::dark);
    planes = scene.planes(QSizeF(1080, 340), 100).size();
  }
  state.counters["planes"] = static_cast<double>(planes);
}
BENCHMARK(BM_HubFrame1080x340)->Unit(benchmark::kMillisecond);

// Frames while a sort runs: one destination's count grows by one each frame.
void BM_HubFrameCountsGrow(benchmark::State& state) {
  HubScene scene = busyBoard();
  QImage image(1080, 340, QImage::Format_ARGB32_Premultiplied);
  for (auto _ : state) {
    scene.destinations[1].count += 1;
    image.fill(Qt::transparent);
    QPainter painter(&image);
    scene.draw(painter, QSizeF(1080, 340), 100, true, Appearance::dark);
  }
}
BENCHMARK(BM_HubFrameCountsGrow)->Unit(benchmark::kMillisecond);

// A first frame: the lanes drawn afresh (three sizes in turn, more than the kept pictures).
void BM_HubFrameFreshLanes(benchmark::State& state) {
  const HubScene scene = busyBoard();
  QImage image(1082, 340, QImage::Format_ARGB32_Premultiplied);
  int turn = 0;
  for (auto _ : state) {
    image.fill(Qt::transparent);
    QPainter painter(&image);
    scene.draw(painter, QSizeF(1080 + turn, 340), 100, true, Appearance::dark);
    turn = (turn + 1) % 3;
  }
}
BENCHMARK(BM_HubFrameFreshLanes)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  registerFonts(vessik::build_tree::besideProgram(VESSIK_BENCH_RESOURCES));
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
