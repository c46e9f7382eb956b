// A sorted folder of 2,000 clips scrolled from top to bottom, a frame at a time, in the software
// renderer offscreen (run it under `taskset -c 0,1` for two cores). Each frame moves the grid by
// 80 points, about a fast fling's pace, either back to back or paced at 60 frames a second with
// the GUI thread idle for the rest of each frame. Counters: the slowest and the 95th-percentile
// frame, tiles made, thumbnail requests, pictures decoded, requests dropped before decoding,
// decodes on the GUI thread, the resident memory after the first frame, at its peak and at the
// end, what the heap holds at the end, and what the thumbnail cache keeps then against its limit.
// `QT_SCALE_FACTOR=2` runs it at a window's ×2.
#include <malloc.h>

#include <QElapsedTimer>
#include <QEventLoop>
#include <QImage>
#include <QQmlContext>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <fstream>
#include <mutex>
#include <set>
#include <thread>

#include "Vessik/app/qml_plugins.hpp"
#include "Vessik/library/qml/tile_picture.hpp"
#include "Vessik/library/sorted_shoot_model.hpp"
#include "Vessik/library/thumbnails.hpp"
#include "engine/collections/shoot_collections.hpp"
#include "quick_scene_bench.hpp"

using namespace vessik;
using namespace vessik::app;
namespace fs = std::filesystem;

namespace {

double statusMegabytes(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  const std::string key = std::string(field) + ":";
  while (std::getline(status, line))
    if (line.rfind(key, 0) == 0) return std::stod(line.substr(key.size())) / 1024.0;
  return 0;
}
double peakResidentMegabytes() { return statusMegabytes("VmHWM"); }
double residentMegabytes() { return statusMegabytes("VmRSS"); }

void BM_ScrollTwoThousandClips(benchmark::State& state) {
  const bool paced = state.range(0) != 0;
  // The peak resident memory counted from here, not from a benchmark run before this one.
  std::ofstream("/proc/self/clear_refs") << "5";
  QTemporaryDir work;
  const fs::path root = work.filePath("Card").toStdString();
  fs::create_directories(root);
  QStringList paths;
  std::vector<std::string> files;
  for (int i = 0; i < 2000; ++i) {
    files.push_back(QString("clip%1.mp4").arg(i, 4, 10, QChar('0')).toStdString());
    paths << QString::fromStdString(files.back());
  }
  ShootCollections shoot{"",
                         {FootageCollection("trip-1", "Lisbon, Mar 12–16", "LIS",
                                            FootageCollection::Source::files, files)},
                         Date{1.74e9}};
  LibraryServices services;
  services.isPresent = [](const fs::path&) { return true; };
  services.loadCollections = [&shoot](const fs::path&, const std::optional<fs::path>&) {
    return std::map<std::string, ShootCollections>{{"", shoot}};
  };
  services.readCatalog = [&files](const fs::path&, const std::optional<fs::path>&) {
    std::vector<FileNote> notes;
    for (const std::string& file : files) {
      FileNote note(file, FileNote::Kind::clip, 10, Date{1.74e9});
      note.seconds = 42;
      notes.push_back(note);
    }
    return notes;
  };
  services.desktop = Desktop::quiet();
  services.exportsFolder = work.filePath("exports").toStdString();
  SortedShootModel model(SortedShootRef{{root}, {"Card"}, "", std::nullopt, "Lisbon"},
                         std::move(services));

  // A decode that costs about what one frame of a clip does, on the thumbnails' own threads. It
  // hands back the whole frame: the thumbnails fit it where they run, as the media layer's
  // decoder scales where it runs.
  const std::thread::id gui = std::this_thread::get_id();
  std::atomic<int> onGui = 0;
  std::mutex decodedMutex;
  std::multiset<fs::path> decoded;
  Thumbnails::Services thumbServices;
  thumbServices.scale = [] { return 2.0; };
  thumbServices.cacheHome = work.filePath("cache").toStdString();
  thumbServices.generate = [&](const fs::path& file, QSize) -> std::optional<QImage> {
    if (std::this_thread::get_id() == gui) ++onGui;
    // A diagonal gradient worked out pixel by pixel on this thread, as a decoder works (a
    // painter would hand a fill this large to Qt's shared thread pool).
    const QColor hue =
        QColor::fromHsv(static_cast<int>(std::hash<fs::path>()(file) % 360), 140, 200).toRgb();
    const int from[3] = {hue.red(), hue.green(), hue.blue()}, to[3] = {30, 40, 60};
    QImage frame(1920, 1080, QImage::Format_RGB32);
    const long long span = 1920 * 1920 + 1080 * 1080;
    for (int y = 0; y < frame.height(); ++y) {
      auto* line = reinterpret_cast<QRgb*>(frame.scanLine(y));
      for (int x = 0; x < frame.width(); ++x) {
        const int t = static_cast<int>((x * 1920ll + y * 1080ll) * 256 / span);
        line[x] = qRgb(from[0] + (to[0] - from[0]) * t / 256, from[1] + (to[1] - from[1]) * t / 256,
                       from[2] + (to[2] - from[2]) * t / 256);
      }
    }
    {
      std::lock_guard lock(decodedMutex);
      decoded.insert(file);
    }
    return frame;
  };
  Thumbnails thumbnails(std::move(thumbServices));
  TilePicture::setThumbnails(&thumbnails);

  bench::QuickScene scene;
  scene.engine.rootContext()->setContextProperty("benchShoot", &model);
  scene.engine.rootContext()->setContextProperty("benchPaths", paths);
  if (!scene.make(R"(
import QtQuick
import Vessik.Library
GridView {
    property int made: 0
    width: 1100; height: 760
    cellWidth: 184; cellHeight: 160
    model: benchPaths
    delegate: ClipTile {
        model: benchShoot; path: modelData; rowID: "trip-1"
        Component.onCompleted: GridView.view.made++
    }
})",
                  {1100, 760})) {
    state.SkipWithError("the grid did not load");
    return;
  }
  auto* grid = scene.item.get();
  (void)scene.window.grabWindow();
  const double startMegabytes = residentMegabytes();
  std::vector<double> frames;
  for (auto _ : state) {
    grid->setProperty("contentY", 0);
    QCoreApplication::processEvents();
    const double bottom =
        grid->property("contentHeight").toDouble() - grid->property("height").toDouble();
    for (double y = 0; y <= bottom; y += 80) {
      QElapsedTimer frame;
      frame.start();
      grid->setProperty("contentY", y);
      QCoreApplication::processEvents();  // answers that came in meanwhile
      // Tiles scrolled away go as the event loop would let them go between frames.
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
      benchmark::DoNotOptimize(scene.window.grabWindow());
      frames.push_back(static_cast<double>(frame.nsecsElapsed()) / 1e6);
      // Paced, the rest of the frame's 16.7 ms is idle for the GUI thread, as it is between a
      // display's refreshes: answers come in and the decode threads have the processors.
      const qint64 rest = 16'667'000 - frame.nsecsElapsed();
      if (paced && rest > 0) {
        QEventLoop idle;
        QTimer::singleShot(static_cast<int>(rest / 1'000'000), Qt::PreciseTimer, &idle,
                           &QEventLoop::quit);
        idle.exec();
      }
    }
  }
  // Every request answered or dropped before the counts are read.
  while (thumbnails.generated() + thumbnails.dropped() < thumbnails.requested())
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
  std::sort(frames.begin(), frames.end());
  int decodedTwice = 0;
  for (auto it = decoded.begin(); it != decoded.end(); it = decoded.upper_bound(*it))
    decodedTwice += decoded.count(*it) > 1 ? 1 : 0;
  state.counters["frames"] = static_cast<double>(frames.size());
  state.counters["frame_max_ms"] = frames.empty() ? 0 : frames.back();
  state.counters["frame_p95_ms"] = frames.empty() ? 0 : frames[frames.size() * 95 / 100];
  state.counters["tiles_made"] = grid->property("made").toDouble();
  state.counters["requests"] = thumbnails.requested();
  state.counters["decoded"] = thumbnails.generated();
  state.counters["dropped"] = thumbnails.dropped();
  state.counters["decoded_twice"] = decodedTwice;
  state.counters["gui_decodes"] = onGui.load();
  state.counters["start_rss_mb"] = startMegabytes;
  state.counters["peak_rss_mb"] = peakResidentMegabytes();
  // What the heap holds at the end, against what the process keeps resident.
  const struct mallinfo2 heap = mallinfo2();
  state.counters["heap_mb"] = static_cast<double>(heap.uordblks + heap.hblkhd) / (1024.0 * 1024.0);
  state.counters["end_rss_mb"] = residentMegabytes();
  state.counters["cache_mb"] = static_cast<double>(thumbnails.keptBytes()) / (1024.0 * 1024.0);
  state.counters["cache_limit_mb"] = 256;
  TilePicture::setThumbnails(nullptr);
}
// Frames back to back (the GUI thread never idles), and paced at 60 a second.
BENCHMARK(BM_ScrollTwoThousandClips)
    ->ArgName("paced")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace

int main(int argc, char** argv) { return bench::runQuickBenchmarks(argc, argv); }
