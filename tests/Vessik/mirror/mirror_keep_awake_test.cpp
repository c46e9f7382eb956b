// Comparing and mirroring keep the computer awake through login1 on the system bus, here a
// private bus with a fake login1 that reports each inhibitor and the moment its descriptor is
// closed.
#include "Vessik/devices/drive_use.hpp"
#include "Vessik/foundation/demo_trace.hpp"
#include "Vessik/foundation/run_store.hpp"
#include "Vessik/mirror/mirror_model.hpp"
#include "app_test.hpp"
#include "fake_login1_bus.hpp"
#include "fake_mounts.hpp"
#include "fake_services.hpp"

using namespace vessik;
using namespace vessik::app;

// Each report of the fake login1 is read as one line, in order, so the test checks both the
// wording and that a hold is released before the next one begins.
class MirrorKeepAwakeTest : public QObject {
  Q_OBJECT

  test::FakeLogin1Bus login1;

  QString nextLine() { return login1.nextLine(); }

 private Q_SLOTS:
  void initTestCase() {
    // Skipping here skips the whole class, so a computer without the daemon reports no failure.
    if (!login1.start()) QSKIP("no private dbus-daemon here");
    // The greeting has to be taken off first, or each later line would be compared with the one
    // before it.
    QCOMPARE(nextLine(), QString("ready"));
  }

  void compareAndMirrorEachHoldTheComputerAwakeUntilTheyEnd() {
    test::TestFolders folders;
    test::FakeServices fakes;
    test::FakeMounts mounts(folders.path("mounts"));
    auto store = RunStore::load(folders.path("runs.json"));
    DemoTrace trace(false, fakes.clock);
    // Each path counts as a drive of its own, so no real mount is looked up.
    DriveUse driveUse([](const std::filesystem::path& p) { return p.string(); });
    MirrorPlan plan;
    // One file missing on Beta gives the copy something to do; with no gap there would be no
    // mirror to hold the computer awake for.
    plan.missingOnB = {{"2023/b.jpg", 1000, std::nullopt}};
    plan.filesOnA = 1;
    plan.bytesOnA = 1000;
    fakes.jobs->comparePlan = plan;

    // The services are plain pointers to the locals above, which are declared first and so outlive
    // the model.
    MirrorModel::Services services;
    services.volumes = mounts.watcher.get();
    services.store = store.get();
    services.trace = &trace;
    services.jobs = fakes.jobs;
    services.clock = &fakes.clock;
    services.driveUse = &driveUse;  // no sleep given: the model's own, on the system bus
    services.inspector = fakes.inspector;
    services.desktop = fakes.desktop;
    services.assistant = fakes.assistant;
    MirrorModel model(services);
    model.setFirst(CopyTarget{"Alpha", folders.path("alpha")});
    model.setSecond(CopyTarget{"Beta", folders.path("beta")});

    model.compare();
    QCOMPARE(nextLine(), QString("inhibit idle|Vessik|Vessik is comparing two drives|block"));
    // The work has to end by itself before the release is read: the hold lasts as long as the
    // comparison, not as long as the model, which is still alive here.
    QVERIFY(test::waitUntil([&] { return model.pendingWork() == 0; }));
    QCOMPARE(nextLine(), QString("released Vessik is comparing two drives"));

    model.copy();
    // The copy takes a new hold with its own reason; the comparison's was released above and is
    // not used again.
    QCOMPARE(nextLine(), QString("inhibit idle|Vessik|Vessik is mirroring two drives|block"));
    QVERIFY(test::waitUntil([&] { return model.pendingWork() == 0; }));
    QCOMPARE(model.state().stage, MirrorStage::done);
    QCOMPARE(nextLine(), QString("released Vessik is mirroring two drives"));
  }
};

VESSIK_APP_TEST_MAIN(MirrorKeepAwakeTest)
#include "mirror_keep_awake_test.moc"
