// The sorted library's pictures and window: the thumbnail of a 24-megapixel JPEG through the media
// layer, a kept thumbnail looked up, and the first frame of the "Sorted" window's overview over
// 200 sorts holding 1,000 kinds of collection (software renderer, offscreen).
#include <QColor>
#include <QImage>
#include <QPainter>
#include <QQmlContext>
#include <QTemporaryDir>

#include "Vessik/app/qml_plugins.hpp"
#include "Vessik/library/qml/thumbnail_provider.hpp"
#include "Vessik/library/sorted_library.hpp"
#include "Vessik/library/thumbnails.hpp"
#include "Vessik/sorting/folder_sorter.hpp"
#include "quick_scene_bench.hpp"

using namespace vessik;
using namespace vessik::app;
namespace fs = std::filesystem;

namespace {

// Set by main to its own temporary directory before the benchmarks run, since they use it without
// a null check. The picture, cache, store and data paths below all lie inside it.
QTemporaryDir* work = nullptr;

// The static is filled by the lambda on the first call only, so the 6000 × 4000 picture is painted
// and encoded once per process and later calls just return its path.
const fs::path& bigJpeg() {
  static const fs::path file = [] {
    const fs::path at = fs::path(work->path().toStdString()) / "big.jpg";
    QImage image(6000, 4000, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, 6000, 4000);
    gradient.setColorAt(0, QColor(30, 90, 160));
    gradient.setColorAt(1, QColor(220, 180, 90));
    painter.fillRect(image.rect(), gradient);
    // The remainders scatter the patches over the gradient: patch 100 lands at x = 9700 % 6000 =
    // 3700, y = 6100 % 4000 = 2100. Those that cross the right or bottom edge are clipped.
    for (int i = 0; i < 400; ++i)
      painter.fillRect((i * 97) % 6000, (i * 61) % 4000, 120, 80,
                       QColor::fromHsv(i % 360, 160, 200));
    // Painting ends before the image is read for saving; the painter would otherwise stay active
    // on it until the lambda returns.
    painter.end();
    image.save(QString::fromStdString(at.string()), "JPEG", 90);
    return at;
  }();
  return file;
}

void BM_ThumbnailOf24MegapixelJpeg(benchmark::State& state) {
  const fs::path& file = bigJpeg();
  // The media library is loaded on first use: once, before the timed decodes.
  benchmark::DoNotOptimize(Thumbnails::fromMedia(file, {336, 210}));
  for (auto _ : state) benchmark::DoNotOptimize(Thumbnails::fromMedia(file, {336, 210}));
}
BENCHMARK(BM_ThumbnailOf24MegapixelJpeg)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_KeptThumbnailLookUp(benchmark::State& state) {
  Thumbnails::Services services;
  services.scale = [] { return 2.0; };
  services.cacheHome = work->filePath("cache").toStdString();
  // Fills the asked size with red and ignores the path, so "/a.jpg" need not exist for a picture
  // to be made.
  services.generate = [](const fs::path&, QSize size) -> std::optional<QImage> {
    QImage image(size, QImage::Format_ARGB32);
    image.fill(Qt::red);
    return image;
  };
  Thumbnails thumbnails(std::move(services));
  bool done = false;
  // The callback writes to a local by reference, so the wait below must see it run before the
  // function goes on. It ignores its argument, so an empty result ends the wait too.
  thumbnails.image("/a.jpg", [&done](std::optional<QImage>) { done = true; });
  while (!done) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  for (auto _ : state) benchmark::DoNotOptimize(thumbnails.cached("/a.jpg"));
}
BENCHMARK(BM_KeptThumbnailLookUp);

void BM_OverviewFirstFrame(benchmark::State& state) {
  std::vector<RecentSort> sorts;
  std::map<fs::path, ShootCollections> shelves;
  // Kind names run on across sorts, i * 5 + k: sort 0 holds Kind 0 to 4 and sort 199 holds Kind
  // 995 to 999, which makes 1,000. The ids c0 to c4 repeat in every sort.
  for (int i = 0; i < 200; ++i) {
    const fs::path root = "/media/bench/S" + std::to_string(i);
    std::vector<FootageCollection> collections;
    for (int k = 0; k < 5; ++k)
      collections.emplace_back("c" + std::to_string(k), "Kind " + std::to_string(i * 5 + k), "ABC",
                               FootageCollection::Source::files,
                               std::vector<std::string>{"a.jpg", "b.jpg"});
    collections.emplace_back("trip-" + std::to_string(i), "Trip " + std::to_string(i) + ", Mar 3",
                             "TRP", FootageCollection::Source::files,
                             std::vector<std::string>{"t.jpg"});
    shelves[root] = ShootCollections{"", std::move(collections), Date{1.77e9}};
    // The 11 and 6 agree with the collections above: five of two files and one of a single file.
    sorts.push_back(
        RecentSort{SortedShootRef{{root}, {"Bench"}, "", std::nullopt, "Sort " + std::to_string(i)},
                   11, 6, Date{1.77e9}});
  }
  FolderSorter::Services sorterServices;
  sorterServices.storeFolder = work->filePath("store").toStdString();
  sorterServices.userDataFolder = work->filePath("data").toStdString();
  sorterServices.keepAwake = [](bool, const std::string&) {};
  sorterServices.desktop = Desktop::quiet();
  FolderSorter sorter(std::move(sorterServices));
  sorter.setSorts(sorts);
  LibraryServices services;
  services.isPresent = [](const fs::path&) { return true; };
  // Looks up with at(), which throws for a root that is not a key, so the sorts and shelves must
  // be built from the same roots.
  services.loadCollections = [&shelves](const fs::path& root, const std::optional<fs::path>&) {
    return std::map<std::string, ShootCollections>{{"", shelves.at(root)}};
  };
  services.readCatalog = [](const fs::path&, const std::optional<fs::path>&) {
    return std::vector<FileNote>{};
  };
  services.desktop = Desktop::quiet();
  // Takes the sorter by pointer; being declared after it, the library is destroyed first.
  SortedLibrary library(&sorter, std::move(services));
  Thumbnails::Services thumbServices;
  thumbServices.scale = [] { return 1.0; };
  thumbServices.cacheHome = work->filePath("cache").toStdString();
  thumbServices.generate = [](const fs::path&, QSize) { return std::optional<QImage>(); };
  Thumbnails thumbnails(std::move(thumbServices));
  // Called with the timer paused, so building the engine and view stays out of the figure. The
  // library and thumbnails are shared by all rounds; only the scene is new.
  bench::firstFrames(state, [&] {
    auto scene = std::make_unique<bench::QuickScene>();
    addThumbnailProviders(scene->engine, thumbnails);
    // Set before the scene is made, because the QML text binds to this name as it loads.
    scene->engine.rootContext()->setContextProperty("benchLibrary", &library);
    if (!scene->make("import QtQuick\nimport Vessik.Library\n"
                     "SortedLibraryView { width: 1240; height: 800; library: benchLibrary }",
                     {1240, 800}))
      scene.reset();
    return scene;
  });
}
BENCHMARK(BM_OverviewFirstFrame)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  QTemporaryDir dir;
  work = &dir;
  return bench::runQuickBenchmarks(argc, argv);
}
