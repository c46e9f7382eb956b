// The plan column's frames in the software renderer at 560 × 900 over a fake run waiting for the
// go: a frame after a new report (new words, checks and landing folders), and a frame after a
// keystroke in the prefix field of the open NAMES panel (the run plans after its pause; the view
// only shows the new text).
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
    width: 560
    height: 900
    property alias run: fake
    property alias column: column
    function report(n) {
        fake.report = { media: 40 + n % 7, bytes: 1000000000 + n }
        fake.planSummary = (40 + n % 7) + " new clips, 12." + (n % 10) + " GB"
        const checks = []
        for (let i = 0; i < 6; ++i)
            checks.push({ tone: i === n % 6 ? "warn" : "ok", text: "Check " + i + " of run " + n })
        fake.planChecks = checks
        fake.landingFolders = { folders: [{ folder: "2024/2024-0" + (1 + n % 9) + "-Month",
                                            count: 30 + n % 5 },
                                          { folder: "2024/2024-10-October", count: 10 }],
                                more: n % 4 }
        fake.namesLine = ["Prefix GOPR", "GOPR_00" + (10 + n % 90) + ".MP4"]
    }
    FakeRunModel {
        id: fake
        stage: 2
        copyCount: 1
        camera: ({ preset: { id: "gopro", make: "GoPro", prefix: "GOPR_" }, model: "HERO9 Black",
                   displayName: "GoPro HERO9 Black", keepsNames: false, others: [] })
        cameraProfile: ({ name: "Hero" })
        prefix: "GOPR"
        whereLine: ["Blue", "/media/me/Blue/Vessik"]
        goQuestion: ({ kind: "go", question: "Carry?", why: "", items: [],
                       options: [{ label: "Carry 40 clips", action: "carry" }] })
        targets: [{ label: "Blue", url: "/media/me/Blue", volumeUUID: "U1", volumeName: "Blue",
                    relative: "" }]
        copyChoices: targets
    }
    PlanColumn { id: column; x: 16; y: 16; width: 528; run: fake }
}
)";

struct Plan : vessik::bench::QuickScene {
  bool make() {
    if (!QuickScene::make(scene, {560, 900})) return false;
    QMetaObject::invokeMethod(item.get(), "report", Q_ARG(QVariant, 0));
    (void)window.grabWindow();
    return true;
  }
};

void BM_PlanFrameAfterReport(benchmark::State& state) {
  vessik::app::ClockSingleton::instance()->setNow(0);
  vessik::bench::framesAfter<Plan>(state, [](Plan& plan, int n) {
    QMetaObject::invokeMethod(plan.item.get(), "report", Q_ARG(QVariant, n));
  });
}
BENCHMARK(BM_PlanFrameAfterReport)->Unit(benchmark::kMillisecond);

// The NAMES panel open and a letter typed into the prefix field, which the fake stores as is.
void BM_PlanFrameAfterPrefixKey(benchmark::State& state) {
  vessik::app::ClockSingleton::instance()->setNow(0);
  Plan plan;
  if (!plan.make()) {
    state.SkipWithError("the plan did not load");
    return;
  }
  QObject* column = plan.item->property("column").value<QObject*>();
  QObject* run = plan.item->property("run").value<QObject*>();
  column->setProperty("changing", "names");
  (void)plan.window.grabWindow();
  int n = 0;
  for (auto _ : state) {
    run->setProperty("prefix", QString("GOP") + QChar('A' + (++n % 26)));
    benchmark::DoNotOptimize(plan.window.grabWindow());
  }
}
BENCHMARK(BM_PlanFrameAfterPrefixKey)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return vessik::bench::runQuickBenchmarks(argc, argv); }
