// The share clips' benchmark program (bench/share_clip.sh drives it):
//   share_clip paint run|sort RAW   paints every frame of the clip into RAW (BGRA, 1080 × 1920,
//                                   one after another) and prints the seconds spent painting
//   share_clip make run|sort CACHES makes the clip as the app does, its job on its own threads,
//                                   while the GUI thread beats every 16 ms; prints the seconds
//                                   and the latest beat's lateness in milliseconds
//   share_clip idle SECONDS         the beat alone for as long: the machine's own lateness
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>

#include "Vessik/sharing/run_share_clip.hpp"
#include "Vessik/sharing/sort_sharing.hpp"
#include "Vessik/sharing/ticket_share_card.hpp"
#include "look/fonts.hpp"
#include "look/hub_share_card.hpp"
#include "sample_ticket.hpp"
#include "support/program_path.hpp"

using namespace vessik;
using namespace vessik::app;

namespace {

HubShareData sort() {
  HubShareData data;
  data.folder = "Lisbon, spring";
  data.total = 1204;
  data.collections = 5;
  data.destinations = {{"a", "FAC", "Faces", 420, 0},
                       {"b", "STR", "Streets", 300, 1},
                       {"c", "FOO", "Food", 250, 2},
                       {"d", "SEA", "Sea", 150, 3},
                       {"e", "NGT", "Night", 84, 4}};
  return data;
}

media::ShareClipOrder orderOf(const std::string& which, const std::filesystem::path& caches) {
  return which == "run"
             ? runShareClipOrder(vessik::app::test::sampleTicket(), caches / "Vessik" / "Tickets")
             : hubShareClipOrder(sort(), caches);
}

}  // namespace

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  registerFonts(QString(vessik::build_tree::besideProgram(VESSIK_BENCH_RESOURCES)) + "/Fonts");
  const bool idle = argc == 3 && std::string(argv[1]) == "idle";
  if (!idle && (argc != 4 || (std::string(argv[2]) != "run" && std::string(argv[2]) != "sort"))) {
    std::fprintf(stderr,
                 "usage: share_clip paint|make run|sort PATH, or share_clip idle SECONDS\n");
    return 2;
  }
  const std::string mode = argv[1];
  const std::string which = idle ? std::string() : argv[2];
  if (mode == "paint") {
    const media::ShareClipOrder order = orderOf(which, "/nonexistent");
    std::ofstream raw(argv[3], std::ios::binary);
    double painting = 0;
    const std::int64_t count = media::ShareVideo::frameCount(order.seconds);
    for (std::int64_t i = 0; i < count; ++i) {
      const auto start = std::chrono::steady_clock::now();
      const media::ShareFrame frame =
          order.frame(i, static_cast<double>(i) / media::ShareVideo::framesPerSecond);
      painting += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      for (int y = 0; y < frame.height; ++y)
        raw.write(reinterpret_cast<const char*>(frame.pixels + y * frame.bytesPerRow),
                  frame.width * 4);
    }
    std::printf("%.2f\n", painting);
    return raw ? 0 : 1;
  }
  if (mode != "make" && !idle) return 2;
  double worst = 0;
  QElapsedTimer beat;
  QTimer heart;
  heart.setTimerType(Qt::PreciseTimer);
  QObject::connect(&heart, &QTimer::timeout, [&] {
    worst = std::max(worst, static_cast<double>(beat.nsecsElapsed()) / 1e6 - 16);
    beat.restart();
  });
  QElapsedTimer clock;
  clock.start();
  if (idle) {
    QTimer::singleShot(static_cast<int>(std::stod(argv[2]) * 1000), &app, &QCoreApplication::quit);
    beat.start();
    heart.start(16);
    app.exec();
    std::printf("%.1f\n", worst);
    return 0;
  }
  std::optional<std::filesystem::path> made;
  media::ShareClipJob job(orderOf(which, argv[3]), [&](std::optional<std::filesystem::path> clip) {
    made = std::move(clip);
    QMetaObject::invokeMethod(&app, &QCoreApplication::quit, Qt::QueuedConnection);
  });
  beat.start();
  heart.start(16);
  app.exec();
  std::printf("%.2f %.1f %s\n", static_cast<double>(clock.elapsed()) / 1000, worst,
              made ? made->c_str() : "none");
  return made ? 0 : 1;
}
