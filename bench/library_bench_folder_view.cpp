// The sorted folder view over a folder of 20,000 files in 40 collections (software renderer,
// offscreen): one keystroke into the search (the model's rows worked out again and the view's
// bindings run), then the next frame; and one file checked, then its frame. Counters give how
// often each keystroke worked out the visible collections and order, and how many rows exist.
#include <QQmlContext>

#include "Vessik/app/qml_plugins.hpp"
#include "Vessik/library/qml/thumbnail_provider.hpp"
#include "Vessik/library/qml/tile_picture.hpp"
#include "Vessik/library/sorted_shoot_model.hpp"
#include "Vessik/library/thumbnails.hpp"
#include "Vessik/look/qml/appearance.hpp"
#include "quick_scene_bench.hpp"

using namespace vessik;
using namespace vessik::app;
namespace fs = std::filesystem;

namespace {

// Feeds an in-memory folder through a SortedShootModel into the sorted view and times what a
// keystroke or a click costs. bigFolder() makes the data once, modelOf() wraps it in services that
// answer from memory, and makeView() joins model, thumbnails and QML scene and draws a first
// frame. The benchmarks then change the model, let the event loop run, and, except for the plain
// keystroke, draw the next frame.
struct Folder {
  ShootCollections shoot;
  std::vector<FileNote> notes;
};

// 40 collections of 500 files; every third a clip; labels "sky" and "sea" by turns.
const Folder& bigFolder() {
  // Built on the first call and kept until the program ends, which the model's services rely on,
  // as they hold a reference to it.
  static const Folder folder = [] {
    Folder f;
    for (int c = 0; c < 40; ++c) {
      std::vector<std::string> paths;
      for (int i = 0; i < 500; ++i) {
        // A number unique across the folder. For c = 1 and i = 1 it is 501, a multiple of 3 and
        // odd, so the file is day1/IMG_10501.mov, a clip labelled "sky".
        const int n = c * 500 + i;
        const bool clip = n % 3 == 0;
        std::string path = "day" + std::to_string(c) + "/IMG_" + std::to_string(10000 + n) +
                           (clip ? ".mov" : ".jpg");
        FileNote note(path, clip ? FileNote::Kind::clip : FileNote::Kind::photo, 1000,
                      Date{1.74e9 + n});
        if (clip) note.seconds = 12.5;
        note.labels = {{n % 2 ? "sky" : "sea", 0.9}};
        f.notes.push_back(std::move(note));
        paths.push_back(std::move(path));
      }
      f.shoot.collections.emplace_back("c" + std::to_string(c), "Day " + std::to_string(c), "D",
                                       FootageCollection::Source::files, std::move(paths));
    }
    return f;
  }();
  return folder;
}

// The service functions capture the folder by reference, so it must outlive the model.
std::unique_ptr<SortedShootModel> modelOf(const Folder& folder) {
  LibraryServices s;
  s.isPresent = [](const fs::path&) { return true; };
  s.loadCollections = [&folder](const fs::path&, const std::optional<fs::path>&) {
    return std::map<std::string, ShootCollections>{{"", folder.shoot}};
  };
  s.readCatalog = [&folder](const fs::path&, const std::optional<fs::path>&) {
    return folder.notes;
  };
  s.saveCollections = [](const ShootCollections&, const fs::path&, const std::optional<fs::path>&) {
  };
  s.desktop = Desktop::quiet();
  s.editor = [] { return std::optional<fs::path>(); };
  return std::make_unique<SortedShootModel>(
      SortedShootRef{{"/media/bench/A"}, {"A"}, "", std::nullopt, "Bench"}, std::move(s));
}

// The scene is destroyed first, then the model it shows, then the thumbnails, because members go
// in reverse order of declaration.
struct ViewScene {
  std::unique_ptr<Thumbnails> thumbnails;
  std::unique_ptr<SortedShootModel> model;
  bench::QuickScene scene;
};

std::unique_ptr<ViewScene> makeView() {
  auto view = std::make_unique<ViewScene>();
  Thumbnails::Services services;
  services.scale = [] { return 1.0; };
  // The job is discarded, so thumbnail work handed to the background never runs and does not
  // disturb the timings.
  services.background = [](std::function<void()>) {};
  services.generate = [](const fs::path&, QSize) { return std::optional<QImage>(); };
  view->thumbnails = std::make_unique<Thumbnails>(std::move(services));
  TilePicture::setThumbnails(view->thumbnails.get());
  view->model = modelOf(bigFolder());
  addThumbnailProviders(view->scene.engine, *view->thumbnails);
  if (!view->scene.make("import QtQuick\nimport Vessik.Library\n"
                        "SortedShootView { width: 1200; height: 800 }",
                        {1200, 800}))
    return nullptr;
  // The model is set once the view exists, and the frame grabbed next keeps the first layout out
  // of the timed loops.
  view->scene.item->setProperty("model", QVariant::fromValue<QObject*>(view->model.get()));
  (void)view->scene.window.grabWindow();
  return view;
}

void BM_KeystrokeInTheSearch(benchmark::State& state) {
  auto view = makeView();
  if (!view) return state.SkipWithError("the view did not load");
  // Neighbouring entries differ, also where the list wraps from "" to "s", so each stroke really
  // changes the text.
  const char* queries[] = {"s", "sk", "sky", "sk", "s", ""};
  std::size_t turn = 0, strokes = 0;
  // Taken after the first frame, so the work of setting up the view is not counted. If the count
  // rises by 120 over 60 strokes, the counter shows 2.
  const auto before = view->model->counts();
  for (auto _ : state) {
    view->model->setQueryText(queries[turn++ % std::size(queries)]);
    QCoreApplication::processEvents();
    ++strokes;
  }
  const auto after = view->model->counts();
  state.counters["collections/stroke"] =
      double(after.visibleCollections - before.visibleCollections) / double(strokes);
  state.counters["order/stroke"] =
      double(after.visibleOrder - before.visibleOrder) / double(strokes);
  // The view and its thumbnails die when this function returns, so the pointer shared by the tiles
  // is cleared first.
  TilePicture::setThumbnails(nullptr);
}
BENCHMARK(BM_KeystrokeInTheSearch)->Unit(benchmark::kMillisecond);

void BM_FrameAfterAKeystroke(benchmark::State& state) {
  auto view = makeView();
  if (!view) return state.SkipWithError("the view did not load");
  const char* queries[] = {"s", "sk", "sky", "sk", "s", ""};
  std::size_t turn = 0;
  for (auto _ : state) {
    // The new text and the bindings it sets off are handled with the clock stopped; only the
    // drawing is timed.
    state.PauseTiming();
    view->model->setQueryText(queries[turn++ % std::size(queries)]);
    QCoreApplication::processEvents();
    state.ResumeTiming();
    benchmark::DoNotOptimize(view->scene.window.grabWindow());
  }
  TilePicture::setThumbnails(nullptr);
}
BENCHMARK(BM_FrameAfterAKeystroke)->Unit(benchmark::kMillisecond);

void BM_CheckOneFileAndItsFrame(benchmark::State& state) {
  auto view = makeView();
  if (!view) return state.SkipWithError("the view did not load");
  for (auto _ : state) {
    // This is file n = 1 of bigFolder(), a photo because 1 is not a multiple of 3. A change to the
    // naming there must be repeated here.
    view->model->click("day0/IMG_10001.jpg", false);
    QCoreApplication::processEvents();
    benchmark::DoNotOptimize(view->scene.window.grabWindow());
  }
  TilePicture::setThumbnails(nullptr);
}
BENCHMARK(BM_CheckOneFileAndItsFrame)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // Set before any scene is made, so it holds for all the benchmarks here.
  ReduceMotionSingleton::instance()->setOn(true);
  return bench::runQuickBenchmarks(argc, argv);
}
