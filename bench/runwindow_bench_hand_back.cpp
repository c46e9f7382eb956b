// The Hand back column's frames in the software renderer at 1280 × 800, over a fake run that
// ended clear with 20,000 landed files in 2,000 folders and 5,000 flags worth a look, all 20,000
// undated (the summary lists each one's path): the first frame, a frame after one more flag
// arrives, and a frame after the library notes' progress moves on a step.
#include <QtQml/qqmlextensionplugin.h>

#include <memory>

#include "qml/clock.hpp"
#include "quick_scene_bench.hpp"

// Times one QML scene, built around a fake run model, in three benchmark cases. Each case pins the
// app's clock to 100 and then passes Desk to a shared frame helper. The two update cases also pass
// a callback that calls a QML function on the root item by name. Those functions assign new values
// to the fake's properties, and the view follows through its run property.
Q_IMPORT_QML_PLUGIN(Vessik_LookPlugin)
Q_IMPORT_QML_PLUGIN(Vessik_RunWindowPlugin)
Q_IMPORT_QML_PLUGIN(Vessik_SharingPlugin)
Q_IMPORT_QML_PLUGIN(Vessik_RunFakePlugin)

namespace {

// The functions assign whole new arrays and objects because QML sees a property change on
// assignment, not when a JavaScript array is altered in place. That is why oneMoreFlag uses concat
// and fill copies the summary first. The numbers must agree: 2,000 folders of 10 files make the
// 20,000 media. The first added flag takes the list's length as its number, C5000, and the first
// notes step goes from 1,200 to 1,400.
const char* const scene = R"(
import QtQuick
import Vessik.RunWindow
import Vessik.RunFake
Item {
    width: 1280
    height: 800
    property alias run: fake
    function flag(n) {
        return { path: "/media/me/Blue/2024/C" + n + ".MP4", reason: "blurry",
                 detail: "sharpness 9" }
    }
    function fill() {
        const folders = []
        for (let i = 0; i < 2000; ++i)
            folders.push({ folder: "2024/" + i, files: 10, newCount: 5 })
        fake.filedFolders = folders
        const flags = []
        for (let i = 0; i < 5000; ++i)
            flags.push(flag(i))
        fake.reviewFlags = flags
        const undated = []
        for (let i = 0; i < 20000; ++i)
            undated.push("DCIM/100CANON/IMG_" + i + ".JPG")
        const summary = Object.assign({}, fake.summary)
        summary.dateFallbacks = undated
        fake.summary = summary
    }
    function oneMoreNotesStep() {
        fake.notesState = { kind: "working", done: fake.notesState.done + 200, total: 20000,
                            phase: "looking" }
    }
    function oneMoreFlag() {
        fake.reviewFlags = fake.reviewFlags.concat([flag(fake.reviewFlags.length)])
    }
    FakeRunModel {
        id: fake
        stage: 5
        card: ({ url: "/media/me/CARD", name: "CARD" })
        summary: ({ jobId: "j", media: 20000, bytes: 90000000000, verifiedCopies: [1, 2],
                    cardUntouched: true, verdict: { clearCard: { copies: 2 } } })
        destinations: [{ copy: 1, label: "Blue", url: "/media/me/Blue" },
                       { copy: 2, label: "Red", url: "/media/me/Red" }]
        notesState: ({ kind: "working", done: 1200, total: 20000, phase: "looking" })
        deskTitle: "All 20,000 clips are safe."
    }
    DeskView { anchors.fill: parent; run: fake }
}
)";

// Loads the scene, then fills in the large lists. A failed load returns false before the root item
// is touched.
struct Desk : vessik::bench::QuickScene {
  bool make() {
    if (!QuickScene::make(scene, {1280, 800})) return false;
    QMetaObject::invokeMethod(item.get(), "fill");
    return true;
  }
};

void BM_HandBackFirstFrame(benchmark::State& state) {
  vessik::app::ClockSingleton::instance()->setNow(100);
  vessik::bench::firstFramesOf<Desk>(state);
}
BENCHMARK(BM_HandBackFirstFrame)->Unit(benchmark::kMillisecond);

// The added flag makes the fake's list one longer, so calls on the same desk build on each other.
void BM_HandBackFrameAfterOneMoreFlag(benchmark::State& state) {
  vessik::app::ClockSingleton::instance()->setNow(100);
  vessik::bench::framesAfter<Desk>(
      state, [](Desk& desk, int) { QMetaObject::invokeMethod(desk.item.get(), "oneMoreFlag"); });
}
BENCHMARK(BM_HandBackFrameAfterOneMoreFlag)->Unit(benchmark::kMillisecond);

void BM_HandBackFrameAfterANotesStep(benchmark::State& state) {
  vessik::app::ClockSingleton::instance()->setNow(100);
  vessik::bench::framesAfter<Desk>(state, [](Desk& desk, int) {
    QMetaObject::invokeMethod(desk.item.get(), "oneMoreNotesStep");
  });
}
BENCHMARK(BM_HandBackFrameAfterANotesStep)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return vessik::bench::runQuickBenchmarks(argc, argv); }
