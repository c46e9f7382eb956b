// The claim-ticket pictures: each painted at ×2 and PNG-encoded (the aim is at most 300 ms on two
// cores, `taskset -c 0,1`), beside the floor: QImage::save of a blank picture of the same size.
#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>

#include "Vessik/sharing/ticket_share_card.hpp"
#include "look/fonts.hpp"
#include "sample_ticket.hpp"
#include "support/program_path.hpp"

namespace {

using namespace vessik::app;

// Painting and PNG encoding are timed together; the argument, 0 or 1, is cast straight to the
// format.
void BM_TicketPicture(benchmark::State& state) {
  const auto shape = static_cast<TicketFormat>(state.range(0));
  const TicketShareCard card{vessik::app::test::sampleTicket(), shape, std::nullopt, {}};
  qint64 bytes = 0;
  for (auto _ : state) {
    const QImage image = card.render(darkShareCardPalette());
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter(&buffer, "png").write(image);
    bytes = png.size();
  }
  // The size of the last round's PNG, taken after the writer has filled the buffer.
  state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_TicketPicture)->Arg(0)->Arg(1)->ArgName("square")->Unit(benchmark::kMillisecond);

// Both shapes hold the same number of pixels: 1080 × 1920 and 1440 × 1440 are each 2,073,600.
// Allocating and filling the image is timed along with the save.
void BM_BlankPictureSave(benchmark::State& state) {
  const QSize size = state.range(0) == 0 ? QSize(1080, 1920) : QSize(1440, 1440);
  for (auto _ : state) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::black);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
  }
}
BENCHMARK(BM_BlankPictureSave)->Arg(0)->Arg(1)->ArgName("square")->Unit(benchmark::kMillisecond);

}  // namespace

// The platform is chosen when the application object is constructed, so the variable must be set
// first. Fonts are registered before the benchmarks run, so the cards are painted with them in
// place.
int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  registerFonts(vessik::build_tree::besideProgram(VESSIK_BENCH_RESOURCES));
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
