// The sorted library on the GUI thread: opening one sorted folder of 50,000 files in 40
// collections (its collections file and notes catalog read), its visible order under a search,
// its lines (headline, every row's summary, the checked files' lines), and picks, kinds and hits
// over 200 sorts of 30 collections with the collections cache warm.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include "Vessik/foundation/clock.hpp"
#include "Vessik/library/sorted_library.hpp"
#include "Vessik/sorting/folder_sorter.hpp"
#include "engine/notes/catalog.hpp"

using namespace vessik;
using namespace vessik::app;
namespace fs = std::filesystem;

namespace {

// Times the sorted library at a large size, with every fixture written under one temporary folder
// that main creates and this pointer shares. The media files themselves are never made: paths
// exist only as text in the saved collections and the notes catalog. Three benchmarks open a model
// on the same 50,000-path folder, which is built on first use; the fourth builds 200 small sorts
// of its own. Setup stays ahead of each timed loop, so main must set the pointer before any
// benchmark runs.
QTemporaryDir* work = nullptr;

// Every fourth index becomes a trip and the rest become kinds. Kind names repeat every 12 while
// ids stay distinct: 5 and 17 give ids c5 and c17, both named "Kind 5".
FootageCollection collectionOf(int index, std::vector<std::string> paths) {
  const std::string id =
      index % 4 == 0 ? "trip-" + std::to_string(index) : "c" + std::to_string(index);
  const std::string name = index % 4 == 0 ? "Trip " + std::to_string(index) + ", Mar 3 to Mar 9"
                                          : "Kind " + std::to_string(index % 12);
  return FootageCollection(id, name, "ABC", FootageCollection::Source::files, std::move(paths));
}

/// 50,000 files in 40 collections (each file in one, every tenth also in a second), a note each.
const fs::path& bigFolder() {
  // A function-local static, so the folder is written once, at the first call, and later
  // benchmarks reuse it. Callers ask for it before their timed loop, which keeps the writing out
  // of the figures.
  static const fs::path root = [] {
    const fs::path at = fs::path(work->path().toStdString()) / "big";
    fs::create_directories(at);
    std::vector<std::vector<std::string>> paths(40);
    std::vector<FileNote> notes;
    for (int i = 0; i < 50'000; ++i) {
      const std::string path = "day" + std::to_string(i / 500) + "/IMG_" + std::to_string(i) +
                               (i % 5 == 0 ? ".MP4" : ".JPG");
      // File 1230 is day2/IMG_1230.MP4 and goes to collection 30, then, as a tenth file, also to
      // collection 37. An offset of 7 among 40 can never land on the same collection. The extra
      // paths all fall in collections 7, 17, 27 and 37, which hold 2,500 paths each where the
      // others hold 1,250.
      paths[i % 40].push_back(path);
      if (i % 10 == 0) paths[(i + 7) % 40].push_back(path);
      FileNote note(path, i % 5 == 0 ? FileNote::Kind::clip : FileNote::Kind::photo, 1000,
                    Date{1'740'000'000.0 + i * 60});
      note.taken = note.modified;
      note.camera = "Camera " + std::to_string(i % 3);
      if (i % 5 == 0) note.seconds = 12.5;
      // The word "beach" appears in no path, camera or collection name here, so a search for it
      // can match only through these labels, on 7,143 of the files.
      note.labels = {{i % 7 == 0 ? "beach" : "street", 0.8}};
      notes.push_back(std::move(note));
    }
    std::vector<FootageCollection> collections;
    for (int c = 0; c < 40; ++c) collections.push_back(collectionOf(c, paths[c]));
    ShootCollections::save(ShootCollections{"", collections, Date{1.74e9}}, at);
    LibraryNotes::writeCatalog(at, notes);
    return at;
  }();
  return root;
}

SortedShootRef refOf(const fs::path& root) {
  return SortedShootRef{{root}, {"Drive"}, "", std::nullopt, root.filename().string()};
}

// The model is built and destroyed inside the loop, so each iteration pays for a whole opening.
void openAFolderOf50000Files(benchmark::State& state) {
  const fs::path root = bigFolder();
  for (auto _ : state) {
    SortedShootModel model(refOf(root), {});
    benchmark::DoNotOptimize(model.shoot().collections.size());
  }
}
BENCHMARK(openAFolderOf50000Files)->Unit(benchmark::kMillisecond);

void visibleOrderUnderASearch(benchmark::State& state) {
  SortedShootModel model(refOf(bigFolder()), {});
  model.setQuery("beach");
  std::size_t count = 0;
  for (auto _ : state) count = model.visibleOrder().size();
  state.counters["visible"] = static_cast<double>(count);
}
BENCHMARK(visibleOrderUnderASearch)->Unit(benchmark::kMillisecond);

void theFoldersLines(benchmark::State& state) {
  SortedShootModel model(refOf(bigFolder()), {});
  // Makes 286 clicks spread over all 40 collections. The path index stays below 50, well inside
  // the 1,250 paths of the smallest collection; i = 287, for example, takes path 7 of collection
  // 7.
  for (int i = 0; i < 2'000; i += 7)
    model.click(model.shoot().collections[i % 40].paths[i / 40], false);
  for (auto _ : state) {
    // The lengths are added up only so that every string has to be produced.
    std::size_t size =
        model.headline().size() + model.checkedSummary().size() + model.checkedDetail().size();
    for (const FootageCollection& c : model.shoot().collections) size += model.summary(c).size();
    benchmark::DoNotOptimize(size);
  }
}
BENCHMARK(theFoldersLines)->Unit(benchmark::kMillisecond);

void picksKindsAndHitsOver200Sorts(benchmark::State& state) {
  const fs::path base = fs::path(work->path().toStdString()) / "many";
  std::vector<RecentSort> sorts;
  for (int s = 0; s < 200; ++s) {
    const fs::path root = base / ("sort-" + std::to_string(s));
    fs::create_directories(root);
    std::vector<FootageCollection> collections;
    for (int c = 0; c < 30; ++c) {
      std::vector<std::string> paths;
      // Numbers the names f0 to f599 across the 30 collections, which agrees with the 600 files
      // and 30 collections given to RecentSort below.
      for (int f = 0; f < 20; ++f) paths.push_back("f" + std::to_string(c * 20 + f) + ".jpg");
      // Shifting the index by the sort number makes neighbouring sorts overlap: sort 0 holds
      // indices 0 to 29 and sort 1 holds 1 to 30, so the same trips and kinds recur across sorts.
      collections.push_back(collectionOf(c + s, paths));
    }
    ShootCollections::save(ShootCollections{"", collections, Date{1.74e9}}, root);
    sorts.push_back(RecentSort{refOf(root), 600, 30, Date{1.74e9}});
  }
  FolderSorter::Services sorterServices;
  sorterServices.storeFolder = base / "store";
  sorterServices.keepAwake = [](bool, const std::string&) {};
  // Declared before the library, which is given its address, so that it is destroyed after it. The
  // same holds for the read counter that the loader captures by reference.
  FolderSorter sorter(std::move(sorterServices));
  int reads = 0;
  LibraryServices services;
  services.loadCollections = [&reads](const fs::path& root, const std::optional<fs::path>& notes) {
    ++reads;
    return ShootCollections::load(root, notes);
  };
  SortedLibrary library(&sorter, std::move(services));
  library.setSortsOverride(sorts);
  // The names here that begin this way are Trip 12, Trip 16 and every fourth one from Trip 100 to
  // Trip 196.
  library.setQuery("trip 1");
  library.picks();  // warms the cache
  const int warm = reads;
  std::size_t count = 0;
  for (auto _ : state)
    count = library.picks().size() + library.kinds().size() + library.hits().size();
  state.counters["items"] = static_cast<double>(count);
  // Zero means the timed loop was served without reading a collections file again.
  state.counters["readsAfterWarm"] = reads - warm;
}
BENCHMARK(picksKindsAndHitsOver200Sorts)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QTemporaryDir dir;
  // Must come before the benchmarks run, since their fixtures take their paths from it. The folder
  // and everything in it is removed when main returns.
  work = &dir;
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
