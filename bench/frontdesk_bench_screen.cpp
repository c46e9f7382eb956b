// The front desk's frames in the software renderer at 1280 × 800: ten cards (the desk's own
// guest list model), an iPhone, two copies, a spare drive and three recent rows over the fake
// desk. Measured: the first frame of a screen just made, and a frame after one count lands (one
// guest's row changes from counting to its count).
#include <QtQml/qqmlextensionplugin.h>
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <memory>
#include <string>

#include "Vessik/frontdesk/guest_list.hpp"
#include "qml/clock.hpp"
#include "quick_scene_bench.hpp"

// Builds the front desk's QML scene over fake models, gives it a real GuestList filled from C++,
// and times its frames in two ways. The first-frame benchmarks hand the Desk type to a shared
// helper, once with earlier pictures kept for sharing. The other benchmark keeps one Desk alive,
// draws it once, and then times a guest list update together with the frame that follows. The
// plugins imported here provide the QML modules that the scene needs.
Q_IMPORT_QML_PLUGIN(Vessik_LookPlugin)
Q_IMPORT_QML_PLUGIN(Vessik_MirrorPlugin)
Q_IMPORT_QML_PLUGIN(Vessik_FrontDeskPlugin)
Q_IMPORT_QML_PLUGIN(Vessik_RunFakePlugin)
Q_IMPORT_QML_PLUGIN(Vessik_DeskFakePlugin)

namespace {

// The desk alias lets Desk::make() reach the fake desk from outside and set its guests. The tools
// object serves as both sorter and tidier, so it carries the properties of both.
const char* const scene = R"(
import QtQuick
import Vessik.FrontDesk
import Vessik.RunFake
import Vessik.DeskFake
Item {
    width: 1280
    height: 800
    property alias desk: deskFake
    FakeDeskModel {
        id: deskFake
        line: "Good afternoon. Ten cards and an iPhone."
        sub: "CARD0 has 212 new clips."
        phone: ({ name: "Ana's iPhone", needsTrust: false, done: null })
        copyRows: [{ id: "1", label: "Copy 1", name: "Travel SSD", free: "812 GB", pluggedIn: true },
                   { id: "2", label: "Copy 2", name: "Home", free: null, pluggedIn: false }]
        spareDrives: [{ path: "/m/S", name: "Spare", free: "1.9 TB", canAdd: false,
                        replaces: [{ index: 1, name: "Home" }] }]
        mirrorCandidates: 2
    }
    QtObject {
        id: tools
        property string stateName: "idle"
        property var statusLine: null
        property var sorts: [
            { ref: { roots: ["/nowhere/a"] }, items: 1204, collections: 7, date: "2026-03-04T10:00:00Z" },
            { ref: { roots: ["/nowhere/b"] }, items: 12, collections: 2, date: "2026-03-03T10:00:00Z" }]
        property string stage: "idle"
        property bool isBusy: false
        property string sourceName: ""
        property var carrying: null
        property var recents: [{ source: "D", target: "/nowhere/t", inPlace: false, files: 300,
                                 folders: 12, date: "2026-03-05T10:00:00Z", undone: false }]
    }
    FakeRunModel { id: runFake }
    FakeDeskScreen { id: screenFake }
    FrontDeskView {
        anchors.fill: parent
        desk: deskFake
        run: runFake
        screen: screenFake
        sorter: tools
        tidier: tools
    }
}
)";

// The first `counted` guests have their counts and the rest are still counting: guests(5) gives
// CARD0 to CARD4 the new counts 212 to 216 and leaves CARD5 to CARD9 counting.
std::vector<vessik::app::DeskGuest> guests(int counted) {
  std::vector<vessik::app::DeskGuest> list;
  for (int i = 0; i < 10; ++i) {
    vessik::app::DeskGuest g;
    g.volume.url = "/media/me/CARD" + std::to_string(i);
    g.volume.name = "CARD" + std::to_string(i);
    g.title = "Camera " + std::to_string(i);
    g.make = "Sony";
    g.counting = i >= counted;
    if (!g.counting) {
      g.newCount = 212 + i;
      g.alreadySafe = 40;
    }
    list.push_back(g);
  }
  return list;
}

// Members are destroyed in reverse order, so the item goes before the list it shows and the engine
// that made it. Keep engine and list declared above it. The window is only a reference and
// outlives the Desk.
struct Desk {
  QQmlEngine engine;
  vessik::app::GuestList list;
  std::unique_ptr<QQuickItem> item;
  QQuickWindow& window = *vessik::bench::stageWindow();
  bool make() {
    engine.addImportPath("qrc:/qt/qml");
    list.sync(guests(5));
    QQmlComponent component(&engine);
    component.setData(scene, QUrl());
    // A scene that fails to load gives a null item here, and make() then returns false before the
    // window is touched.
    item.reset(qobject_cast<QQuickItem*>(component.create()));
    if (!item) return false;
    // The list is wrapped as a plain QObject*, because a QVariant records the exact pointer type
    // it was made from.
    item->property("desk").value<QObject*>()->setProperty(
        "guests", QVariant::fromValue(static_cast<QObject*>(&list)));
    // This sets the visual parent only; the unique_ptr still owns the item.
    item->setParentItem(window.contentItem());
    window.resize(1280, 800);
    window.show();
    return true;
  }
};

void BM_FrontDeskFirstFrame(benchmark::State& state) {
  vessik::app::ClockSingleton::instance()->setNow(0);
  vessik::bench::firstFramesOf<Desk>(state);
}
BENCHMARK(BM_FrontDeskFirstFrame)->Unit(benchmark::kMillisecond);

// The same when an earlier screen left its shadows' and boxes' pictures to share.
void BM_FrontDeskFirstFrameSharing(benchmark::State& state) {
  vessik::app::ClockSingleton::instance()->setNow(0);
  vessik::bench::firstFramesOf<Desk>(state, vessik::bench::SharedPictures::kept);
}
BENCHMARK(BM_FrontDeskFirstFrameSharing)->Unit(benchmark::kMillisecond);

void BM_FrontDeskFrameAfterACount(benchmark::State& state) {
  vessik::app::ClockSingleton::instance()->setNow(0);
  Desk desk;
  if (!desk.make()) {
    state.SkipWithError("the desk did not load");
    return;
  }
  (void)desk.window.grabWindow();
  // Starts at the five that make() synced, so the first pass already changes a row. The passes
  // then show 6, 7, 8, 9, 10 and 5 counted guests, and the step from 10 to 5 changes five rows at
  // once.
  int counted = 5;
  for (auto _ : state) {
    // One more card's count lands; after the last, they all count again.
    counted = counted == 10 ? 5 : counted + 1;
    desk.list.sync(guests(counted));
    // grabWindow() renders the frame before it returns, so the time covers both the list update
    // and the drawing.
    benchmark::DoNotOptimize(desk.window.grabWindow());
  }
}
BENCHMARK(BM_FrontDeskFrameAfterACount)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return vessik::bench::runQuickBenchmarks(argc, argv); }
