// The Tidy window's costs in the software renderer, offscreen, over Tidiers made in memory:
//   - the findings of a 300,000-file scan worked out (aim: under 50 ms, once per scan);
//   - the preview's landings, origins and notes of 20,000 moves into 400 folders (aim: under
//     50 ms, once per plan);
//   - TidyView at 1240 × 800: a frame after a reading report on the check-in's reading card, the
//     first frame after a plan of 20,000 moves lands, a frame after a carry report (aim: 16 ms);
//   - the refine sheet's first frame over a scan of 100,000 files in 5,000 folders, in the order
//     a scan lists them (aim: 16 ms).
// A report is stored as the Tidier's jobs store one: only the fields it changes are announced.
#include <QtQml/qqmlextensionplugin.h>

#include <QDBusConnection>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <memory>
#include <string>

#include "Vessik/tidy/tidier.hpp"
#include "quick_scene_bench.hpp"

Q_IMPORT_QML_PLUGIN(Vessik_LookPlugin)
Q_IMPORT_QML_PLUGIN(Vessik_TidyPlugin)

using namespace vessik;
using namespace vessik::app;

namespace {

TidyServices services(const QTemporaryDir& store) {
  TidyServices s;
  s.sleep = std::make_shared<SleepAssertion>(QDBusConnection(QStringLiteral("no-bus")));
  s.storeFolder = store.path().toStdString();
  s.mounts =
      std::make_shared<MountRoots>(std::vector<std::filesystem::path>{}, "/proc/self/mountinfo");
  s.volumeFacts = [](const std::filesystem::path&) {
    return TidyServices::VolumeFacts{"Photos", "ext4", 500'000'000'000};
  };
  s.writable = [](const std::filesystem::path&) { return true; };
  s.cameraCard = [](const std::filesystem::path&) { return false; };
  s.displayName = [](const std::filesystem::path& folder) { return folder.filename().string(); };
  s.notesFolder = [](const std::filesystem::path&) { return std::nullopt; };
  return s;
}

/// files in folders folders under prefix, from 8 cameras, over 40 days; the folders' files
/// interleaved, or one folder after another as a scan lists them (files a multiple of folders).
std::shared_ptr<const TidyScan> madeScan(int files, int folders, const std::string& prefix,
                                         bool inScanOrder = false) {
  auto scan = std::make_shared<TidyScan>();
  scan->root = "/nowhere/Photos";
  scan->folders = folders;
  scan->files.reserve(files);
  for (int n = 0; n < files; ++n) {
    const int perFolder = files / folders;
    const int i = inScanOrder ? (n % perFolder) * folders + n / perFolder : n;
    TidyFile file;
    file.rel = prefix + std::to_string(i % folders) + "/IMG_" + std::to_string(i) + ".jpg";
    file.size = 1'000'000 + i;
    if (i % 50 != 0) file.date = Date{1714731300.0 + 86400.0 * ((i / folders) % 40) + i};
    file.fileDate = Date{1714731300.0 + i};
    file.camera = "Camera " + std::to_string(i % 8);
    scan->files.push_back(std::move(file));
  }
  return scan;
}

/// The scan's files copied into folders folders, the first of each 10 numbered.
std::shared_ptr<const TidyPlan> madePlan(const TidyScan& scan, int folders) {
  auto plan = std::make_shared<TidyPlan>();
  plan->source = scan.root;
  plan->target = "/nowhere/Tidied";
  plan->mode = TidyMode::copy;
  plan->foldersBefore = scan.folders;
  plan->foldersAfter = folders;
  int i = 0;
  for (const TidyFile& file : scan.files) {
    TidyMove move;
    move.from = file.rel;
    move.to = "2024/2024-05-" + std::to_string(i % folders) + "/" + std::string(file.name());
    move.size = file.size;
    move.kind = i % 10 == 0 ? TidyMove::Kind::numbered : TidyMove::Kind::placed;
    move.date = file.date;
    plan->moves.push_back(std::move(move));
    ++i;
  }
  return plan;
}

TidyState stateAt(TidyStage stage, std::shared_ptr<const TidyScan> scan,
                  std::shared_ptr<const TidyPlan> plan = nullptr) {
  TidyState state;
  state.stage = stage;
  state.source = "/nowhere/Photos";
  state.sourceName = "Photos";
  state.scan = Shared<TidyScan>(std::move(scan));
  state.plan = Shared<TidyPlan>(std::move(plan));
  state.undated = TidyOptions::Undated::folder;
  return state;
}

void BM_FindingsOf300000Files(benchmark::State& state) {
  QTemporaryDir store;
  const auto scan = madeScan(300'000, 3'000, "Loose ");
  int workedOut = 0;
  for (auto _ : state) {
    state.PauseTiming();
    Tidier tidier(services(store));
    tidier.restore(stateAt(TidyStage::plan, scan));
    state.ResumeTiming();
    benchmark::DoNotOptimize(tidier.checkInView());
    state.PauseTiming();
    for (int redraw = 0; redraw < 100; ++redraw) (void)tidier.checkInView();
    workedOut = tidier.findingsCounts();
    state.ResumeTiming();
  }
  state.counters["workedOutPer101Reads"] = workedOut;
}
BENCHMARK(BM_FindingsOf300000Files)->Unit(benchmark::kMillisecond);

void BM_PreviewOf20000MovesInto400Folders(benchmark::State& state) {
  QTemporaryDir store;
  const auto scan = madeScan(20'000, 100, "Loose ");
  const auto plan = madePlan(*scan, 400);
  int workedOut = 0;
  for (auto _ : state) {
    state.PauseTiming();
    Tidier tidier(services(store));
    tidier.restore(stateAt(TidyStage::plan, scan, plan));
    state.ResumeTiming();
    benchmark::DoNotOptimize(tidier.planView());
    benchmark::DoNotOptimize(tidier.previewFolders(false));
    state.PauseTiming();
    for (int redraw = 0; redraw < 100; ++redraw) (void)tidier.planView();
    workedOut = tidier.previewCounts();
    state.ResumeTiming();
  }
  state.counters["workedOutPer101Reads"] = workedOut;
}
BENCHMARK(BM_PreviewOf20000MovesInto400Folders)->Unit(benchmark::kMillisecond);

const char* const viewScene = R"(
import QtQuick
import Vessik.Tidy
Item {
    id: root
    width: 1240
    height: 800
    property var tidier
    TidyView { anchors.fill: parent; tidier: root.tidier; reduceMotion: true }
}
)";

const char* const sheetScene = R"(
import QtQuick
import Vessik.Tidy
Item {
    id: root
    width: 980
    height: 600
    property var tidier
    RefineSheet {
        tidier: root.tidier
        visible: !!root.tidier && root.tidier.refining !== undefined && root.tidier.refining !== null
    }
}
)";

/// A scene over a Tidier of its own, which outlives the scene.
struct TidyScene {
  QTemporaryDir store;
  Tidier tidier{services(store)};
  vessik::bench::QuickScene quick;

  bool make(const char* qml, QSize size) {
    return quick.make(qml, size, {{"tidier", QVariant::fromValue<QObject*>(&tidier)}});
  }
  QImage frame() { return quick.window.grabWindow(); }
};

void BM_ReadingCardFrameAfterAReport(benchmark::State& state) {
  TidyScene scene;
  TidyState at = stateAt(TidyStage::checkIn, nullptr);
  at.reading = TidyProgress{TidyProgress::Phase::reading, 0, 300'000, 0, 0, "a/IMG_0.jpg", {}};
  scene.tidier.restore(at);
  if (!scene.make(viewScene, {1240, 800})) {
    state.SkipWithError("the view did not load");
    return;
  }
  (void)scene.frame();
  for (auto _ : state) {
    ++at.reading->done;
    at.reading->current = "a/IMG_" + std::to_string(at.reading->done) + ".jpg";
    scene.tidier.restoreChanges(at);
    benchmark::DoNotOptimize(scene.frame());
  }
}
BENCHMARK(BM_ReadingCardFrameAfterAReport)->Unit(benchmark::kMillisecond);

/// Times what follows a change: the Tidier told of it, the view's bindings, the frame. before
/// sets the scene up (untimed); change makes the change (timed, with the frame). The counters
/// split the time: the change with the bindings it wakes, and the frame drawn after.
template <class Before, class Change>
void framesAfterChange(benchmark::State& state, const char* qml, QSize size, Before before,
                       Change change) {
  double changeMs = 0;
  double frameMs = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto scene = std::make_unique<TidyScene>();
    before(scene->tidier);
    if (!scene->make(qml, size)) {
      state.SkipWithError("the scene did not load");
      return;
    }
    (void)scene->frame();
    state.ResumeTiming();
    QElapsedTimer timer;
    timer.start();
    change(scene->tidier);
    const qint64 changed = timer.nsecsElapsed();
    benchmark::DoNotOptimize(scene->frame());
    changeMs += static_cast<double>(changed) / 1e6;
    frameMs += static_cast<double>(timer.nsecsElapsed() - changed) / 1e6;
    state.PauseTiming();
    scene.reset();
    state.ResumeTiming();
  }
  state.counters["changeMs"] = benchmark::Counter(changeMs, benchmark::Counter::kAvgIterations);
  state.counters["frameMs"] = benchmark::Counter(frameMs, benchmark::Counter::kAvgIterations);
}

void BM_PreviewFirstFrameAfterThePlanLands(benchmark::State& state) {
  const auto scan = madeScan(20'000, 100, "Loose ");
  const auto plan = madePlan(*scan, 400);
  framesAfterChange(
      state, viewScene, {1240, 800},
      [&](Tidier& tidier) {
        TidyState planning = stateAt(TidyStage::plan, scan);
        planning.planning = true;
        tidier.restore(planning);
      },
      [&](Tidier& tidier) { tidier.restoreChanges(stateAt(TidyStage::plan, scan, plan)); });
}
BENCHMARK(BM_PreviewFirstFrameAfterThePlanLands)->Unit(benchmark::kMillisecond);

void BM_CarryFrameAfterAReport(benchmark::State& state) {
  const auto scan = madeScan(20'000, 100, "Loose ");
  const auto plan = madePlan(*scan, 400);
  TidyScene scene;
  TidyState at = stateAt(TidyStage::carry, scan, plan);
  at.carrying = TidyProgress{
      TidyProgress::Phase::placing, 0, 20'000, 0, plan->bytesToMove(), "Loose 0/IMG_0.jpg",
      "2024/2024-05-0/IMG_0.jpg"};
  at.started = Date{1714731300.0};
  scene.tidier.restore(at);
  if (!scene.make(viewScene, {1240, 800})) {
    state.SkipWithError("the view did not load");
    return;
  }
  (void)scene.frame();
  for (auto _ : state) {
    const int done = ++at.carrying->done % 20'000;
    at.carrying->bytesDone += 1'000'000;
    at.carrying->current = plan->moves[static_cast<std::size_t>(done)].from;
    at.carrying->to = plan->moves[static_cast<std::size_t>(done)].to;
    scene.tidier.restoreChanges(at);
    benchmark::DoNotOptimize(scene.frame());
  }
}
BENCHMARK(BM_CarryFrameAfterAReport)->Unit(benchmark::kMillisecond);

void BM_RefineSheetFirstFrameOver5000Folders(benchmark::State& state) {
  const auto scan = madeScan(100'000, 5'000, "2024/Folder ", true);
  framesAfterChange(
      state, sheetScene, {980, 600}, [](Tidier&) {},
      [&](Tidier& tidier) {
        TidyRefining refining;
        refining.root = "/nowhere/Photos";
        refining.scan = Shared<TidyScan>(scan);
        refining.folder = "2024/Folder 0";
        tidier.setRefining(refining);
      });
}
BENCHMARK(BM_RefineSheetFirstFrameOver5000Folders)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return vessik::bench::runQuickBenchmarks(argc, argv); }
