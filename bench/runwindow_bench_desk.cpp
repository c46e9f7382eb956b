// The run window's frames in the software renderer at 1280 × 800, over a fake run carrying to
// two copies: making a DeskView, its first frame, and a frame after one progress event (a
// copy's count, its tile's progress and the carry's status line change).
#include <QtQml/qqmlextensionplugin.h>

#include <memory>

#include "qml/clock.hpp"
#include "quick_scene_bench.hpp"

Q_IMPORT_QML_PLUGIN(Vessik_LookPlugin)
Q_IMPORT_QML_PLUGIN(Vessik_RunWindowPlugin)
Q_IMPORT_QML_PLUGIN(Vessik_SharingPlugin)
Q_IMPORT_QML_PLUGIN(Vessik_RunFakePlugin)

namespace {

const char* const scene = R"(
import QtQuick
import Vessik.RunWindow
import Vessik.RunFake
Item {
    width: 1280
    height: 800
    property alias run: fake
    function tile(copy, done) {
        return { label: copy === 1 ? "Blue" : "Red", meta: "1.2 TB free", tone: "live",
                 progress: done / 400, note: "Copying", count: done + " / 400", dashed: false }
    }
    function progress(done) {
        fake.checked = { "1": done, "2": done }
        fake.results = { copyTile: { "1": tile(1, done), "2": tile(2, done) } }
        fake.carryStatus = "84 MB/s · " + Math.max(1, 10 - Math.floor(done / 40)) + " min left"
    }
    FakeRunModel {
        id: fake
        stage: 3
        copyCount: 2
        card: ({ url: "/media/me/CARD", name: "CARD" })
        camera: ({ preset: { id: "gopro", make: "GoPro" }, displayName: "HERO9 Black" })
        cameraProfile: ({ name: "Hero" })
        cameraLines: [{ symbol: "camera", text: "HERO9 Black" }]
        destinations: [{ copy: 1, label: "Blue", url: "/media/me/Blue" },
                       { copy: 2, label: "Red", url: "/media/me/Red" }]
        deskTitle: "Carrying 400 clips."
        deskDetail: "Both copies at once."
        checkInStatus: "A GoPro."
        planStatus: "400 clips, 12 GB"
        newCountLabel: "400 clips"
    }
    DeskView { anchors.fill: parent; run: fake }
}
)";

struct Desk : vessik::bench::QuickScene {
  bool make() {
    if (!QuickScene::make(scene, {1280, 800})) return false;
    QMetaObject::invokeMethod(item.get(), "progress", Q_ARG(QVariant, 0));
    return true;
  }
};

// Making the view: its components, bindings and items, before anything is drawn.
void BM_DeskMake(benchmark::State& state) {
  vessik::app::ClockSingleton::instance()->setNow(0);
  for (auto _ : state) {
    Desk desk;
    if (!desk.make()) {
      state.SkipWithError("the desk did not load");
      return;
    }
  }
}
BENCHMARK(BM_DeskMake)->Unit(benchmark::kMillisecond);

// The first frame of a view just made.
void BM_DeskFirstFrame(benchmark::State& state) {
  vessik::app::ClockSingleton::instance()->setNow(0);
  vessik::bench::firstFramesOf<Desk>(state);
}
BENCHMARK(BM_DeskFirstFrame)->Unit(benchmark::kMillisecond);

// The same when an earlier view left its shadows' and boxes' pictures to share.
void BM_DeskFirstFrameSharing(benchmark::State& state) {
  vessik::app::ClockSingleton::instance()->setNow(0);
  vessik::bench::firstFramesOf<Desk>(state, vessik::bench::SharedPictures::kept);
}
BENCHMARK(BM_DeskFirstFrameSharing)->Unit(benchmark::kMillisecond);

void BM_DeskFrameAfterProgress(benchmark::State& state) {
  vessik::app::ClockSingleton::instance()->setNow(0);
  vessik::bench::framesAfter<Desk>(state, [](Desk& desk, int n) {
    QMetaObject::invokeMethod(desk.item.get(), "progress", Q_ARG(QVariant, n % 400));
  });
}
BENCHMARK(BM_DeskFrameAfterProgress)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return vessik::bench::runQuickBenchmarks(argc, argv); }
