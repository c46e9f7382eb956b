// Copies' drives coming and going around a run. After a run that left copy 2 waiting for its
// drive: the drive coming back starts the catch-up, trying again each second while its folder is
// not reachable yet, five times at most. During the carry: a copy's drive going is that copy lost;
// a waiting copy's drive coming back is caught up at the run's end. A real history and volume
// watcher over a made-up mount table, fake engine jobs and a manual clock.
#include <QSignalSpy>

#include "Vessik/foundation/run_store.hpp"
#include "Vessik/run/run_model.hpp"
#include "app_test.hpp"
#include "fake_mounts.hpp"
#include "fake_services.hpp"

using namespace vessik;
using namespace vessik::app;
namespace fs = std::filesystem;

class WaitingCopyTest : public QObject {
  Q_OBJECT

  std::unique_ptr<test::TestFolders> folders;
  std::unique_ptr<test::FakeMounts> mounts;
  std::unique_ptr<test::FakeServices> fakes;
  std::unique_ptr<RunStore> store;
  std::unique_ptr<RunModel> model;

  // A model whose history keeps copies on drives A and B, with a card checked in and these drives
  // mounted.
  // count files of the card checked on copy, told by job.
  static void checkFiles(const test::FakeJobs::Job& job, int copy, int count) {
    for (int i = 0; i < count; ++i) {
      FileEvent file;
      file.copy = copy;
      file.sourcePath = "DCIM/GX0" + std::to_string(i) + ".MP4";
      file.check = CopyCheck::ok;
      job.push(EngineEvent::file(file));
    }
  }
  void checkInWithDrives(std::initializer_list<const char*> drives) {
    RunHistory history;
    history.copies = {{"Drive A", "U-A", "A", ""}, {"Drive B", "U-B", "B", ""}};
    store->setHistory(history);
    model = std::make_unique<RunModel>(
        fakes->services(store.get(), nullptr, nullptr, mounts->watcher.get()));
    model->start();
    const MountedVolume card = mounts->mount("IN", true);
    for (const char* drive : drives) mounts->mount(drive, false);
    model->set(RunModel::Field::card, &RunState::card, std::optional<MountedVolume>{card});
    model->loadTargets();
  }

 private Q_SLOTS:
  void init() {
    folders = std::make_unique<test::TestFolders>();
    mounts = std::make_unique<test::FakeMounts>(folders->root());
    fakes = std::make_unique<test::FakeServices>();
    store = RunStore::load(folders->path("runs.json"));
  }
  void cleanup() {
    model.reset();
    mounts.reset();
  }

  void theDriveComingBackStartsTheCatchUp_data() {
    QTest::addColumn<int>("reachableAfter");  // seconds after the drive shows; -1: never
    QTest::addColumn<int>("startsAfter");     // -1: the catch-up never starts
    QTest::addColumn<bool>("stranger");       // the drive at copy 2's folder is another one
    QTest::newRow("reachable at once") << 0 << 0 << false;
    QTest::newRow("after 3 s: the third try") << 3 << 3 << false;
    QTest::newRow("after 5 s: the last try") << 5 << 5 << false;
    QTest::newRow("after 6 s: too late") << 6 << -1 << false;
    QTest::newRow("a stranger at its folder") << 0 << -1 << true;
  }
  void theDriveComingBackStartsTheCatchUp() {
    QFETCH(int, reachableAfter);
    QFETCH(int, startsAfter);
    QFETCH(bool, stranger);
    checkInWithDrives({"A"});
    QCOMPARE(model->destinations().size(), 2u);
    model->setStage(Stage::done);
    RunSummary summary;
    summary.verdict.value = RunVerdict::Partial{1, 2};
    summary.media = 4;
    summary.verifiedCopies = {1};
    summary.waitingCopies = {2};
    model->set(RunModel::Field::summary, &RunState::summary, std::optional<RunSummary>{summary});

    // The drive shows before its folder can be reached.
    const std::string folder = (folders->root() / "media" / "B").string();
    if (reachableAfter != 0) fakes->inspector->unmounted.insert(folder);
    mounts->mount("B", false, stranger ? "U-STRANGER" : "");
    for (int second = 0; second <= 8; ++second) {
      if (second == reachableAfter) fakes->inspector->unmounted.erase(folder);
      if (second > 0) fakes->clock.advance(1);
      const bool started = startsAfter >= 0 && second >= startsAfter;
      QCOMPARE(fakes->jobs->fills.size(), started ? 1u : 0u);
    }
    if (startsAfter < 0) return;
    const test::FakeJobs::Job& fill = fakes->jobs->fills[0];
    QCOMPARE(fill.from.copy, 1);
    QCOMPARE(fill.to.copy, 2);
    QCOMPARE(fill.to.url, folders->root() / "media" / "B");
    QCOMPARE(model->state().stage, Stage::carry);
    QCOMPARE(model->state().catchingUp, std::optional<int>{2});
    QCOMPARE(model->state().catchTotal, 4);
  }

  // Copy 1's drive is away when the run starts and is plugged in again while the run carries to
  // copy 2, as the window drives it: the end of the run finds it back and catches it up by itself,
  // as if it had come back a moment later. Nothing says the drive is away while it is there, and
  // the run ends clear with the card's counts. Another drive mounted at copy 1's folder is not
  // copy 1: that run ends waiting for it.
  void aDriveBackDuringTheCarryIsCaughtUpAtItsEnd_data() {
    QTest::addColumn<bool>("stranger");
    QTest::newRow("copy 1's own drive") << false;
    QTest::newRow("a stranger at its folder") << true;
  }
  void aDriveBackDuringTheCarryIsCaughtUpAtItsEnd() {
    QFETCH(bool, stranger);
    RunHistory history;
    history.copies = {{"Drive A", "U-A", "A", ""}, {"Drive B", "U-B", "B", ""}};
    store->setHistory(history);
    RunModel::Services services =
        fakes->services(store.get(), nullptr, nullptr, mounts->watcher.get());
    services.identifyCamera = test::goproHero9;
    model = std::make_unique<RunModel>(services);
    model->start();
    const fs::path a = folders->root() / "media" / "A";
    fakes->inspector->unmounted.insert(a.string());
    mounts->mount("B", false);
    model->checkIn(mounts->mount("IN", true));
    PlanReport report;
    report.media = 4;
    report.wouldCopy = 4;
    fakes->jobs->plans.back().push(EngineEvent::plan(report));
    fakes->jobs->plans.back().finish();
    QVERIFY(fakes->jobs->plans.back().handled());
    fakes->clock.advance(0.35);  // the plan shows
    QCOMPARE(model->state().stage, Stage::plan);
    model->carry();
    QCOMPARE(fakes->jobs->runs.size(), 1u);
    const test::FakeJobs::Job& run = fakes->jobs->runs[0];
    PreflightEvent preflight;
    preflight.copies = {{1, "Drive A", CopyState::waiting, std::nullopt},
                        {2, "Drive B", CopyState::mounted, std::nullopt}};
    run.push(EngineEvent::preflight(preflight));
    QVERIFY(run.handled());

    // Mid-carry, a drive is mounted at copy 1's folder.
    fakes->inspector->unmounted.erase(a.string());
    mounts->mount("A", false, stranger ? "U-STRANGER" : "");
    QCOMPARE(model->state().stage, Stage::carry);
    QVERIFY(model->state().lost.empty());

    checkFiles(run, 2, 4);
    RunSummary ran;
    ran.jobId = "job-1";
    ran.requiredCopies = 2;
    ran.media = 4;
    ran.copied = 4;
    ran.verifiedCopies = {2};
    ran.waitingCopies = {1};
    ran.verdict = RunVerdict::partial(1, 2);
    run.push(EngineEvent::copyDone());
    run.push(EngineEvent::summary(ran));
    run.finish();
    QVERIFY(run.handled());
    fakes->clock.advance(1.2);
    QCOMPARE(store->history().runs.size(), 1u);

    if (stranger) {
      // Still waiting for copy 1's own drive, and saying so; no try at the stranger follows.
      fakes->clock.advance(6);
      QVERIFY(fakes->jobs->fills.empty());
      QCOMPARE(model->state().stage, Stage::done);
      QCOMPARE(model->state().summary->verdict, RunVerdict::partial(1, 2));
      QCOMPARE(model->property("escalationLine").toString(),
               QString("Drive A wasn't plugged in. Keep the card; I'll finish that copy when "
                       "it's back."));
      return;
    }
    QCOMPARE(fakes->jobs->fills.size(), 1u);
    const test::FakeJobs::Job& fill = fakes->jobs->fills[0];
    QCOMPARE(fill.from.copy, 2);
    QCOMPARE(fill.to.copy, 1);
    QCOMPARE(fill.to.url, a);
    QCOMPARE(model->state().stage, Stage::carry);
    QCOMPARE(model->state().catchingUp, std::optional<int>{1});
    QCOMPARE(model->state().catchTotal, 4);
    QVERIFY(model->property("escalationLine").isNull());
    QCOMPARE(model->property("deskTitle").toString(), QString("Copying the missing files to A."));

    checkFiles(fill, 1, 4);
    // The fill counts every file of the drive it reads: 90 of earlier cards besides.
    fill.push(EngineEvent::summary(test::caughtUpFill(94, 4)));
    fill.finish();
    QVERIFY(fill.handled());
    fakes->clock.advance(1.2);

    QCOMPARE(model->state().stage, Stage::done);
    const RunSummary& kept = *model->state().summary;
    QCOMPARE(kept.jobId, std::string("job-1"));
    QCOMPARE(kept.verdict, RunVerdict::clearCard(2));
    QCOMPARE(kept.media, 4);
    QCOMPARE(kept.copied, 4);
    QVERIFY(kept.waitingCopies.empty());
    QVERIFY(model->property("escalationLine").isNull());
    const auto tiles = model->property("copyTiles").toMap();
    QCOMPARE(tiles["1"].toMap()["count"].toString(), QString("4 / 4"));
    QCOMPARE(tiles["2"].toMap()["count"].toString(), QString("4 / 4"));
    QCOMPARE(store->history().runs.size(), 1u);
    QCOMPARE(store->history().runs[0].verdict, RunVerdict::clearCard(2));
    QCOMPARE(store->history().runs[0].verifiedCopies, std::optional<int>{2});
    QCOMPARE(store->history().runs[0].media, 4);
    QCOMPARE(fakes->jobs->fills.size(), 1u);  // the clear end starts nothing more
  }

  // The copy's drive leaves the volume list mid-carry (its mount point folder may stay): the copy
  // is lost at once, not shown as going on. A copy waiting for its drive, or one a catch-up does
  // not write to, is not.
  void aCopysDriveGoingDuringTheCarryIsLost_data() {
    QTest::addColumn<QString>("gone");     // the drive unmounted
    QTest::addColumn<int>("catchingUp");   // the catch-up's target, 0 for the run itself
    QTest::addColumn<bool>("twoWaiting");  // copy 2 waited for its drive from the start
    QTest::addColumn<QString>("lost");     // the copies lost, "" for none
    QTest::newRow("copy 2's drive") << "B" << 0 << false << "2";
    QTest::newRow("copy 1's drive") << "A" << 0 << false << "1";
    QTest::newRow("another drive") << "C" << 0 << false << "";
    QTest::newRow("a copy waiting from the start") << "B" << 0 << true << "";
    QTest::newRow("a catch-up's target") << "B" << 2 << false << "2";
    QTest::newRow("not a catch-up's target") << "A" << 2 << false << "";
  }
  void aCopysDriveGoingDuringTheCarryIsLost() {
    QFETCH(QString, gone);
    QFETCH(int, catchingUp);
    QFETCH(bool, twoWaiting);
    QFETCH(QString, lost);
    checkInWithDrives({"A", "B", "C"});
    QCOMPARE(model->destinations().size(), 2u);
    PreflightEvent preflight;
    preflight.copies = {
        {1, "Drive A", CopyState::mounted, std::nullopt},
        {2, "Drive B", twoWaiting ? CopyState::waiting : CopyState::mounted, std::nullopt}};
    model->set(RunModel::Field::preflight, &RunState::preflight,
               std::optional<PreflightEvent>{preflight});
    if (catchingUp)
      model->set(RunModel::Field::catchingUp, &RunState::catchingUp,
                 std::optional<int>{catchingUp});
    model->setStage(Stage::carry);

    mounts->unmount(gone.toStdString());
    std::set<int> expected;
    if (!lost.isEmpty()) expected.insert(lost.toInt());
    QCOMPARE(model->state().lost, expected);
    if (!expected.empty())
      QCOMPARE(model->state().progressLine,
               std::optional<std::string>{gone.toStdString() +
                                          " went away. Nothing on the card changes; I'll tell "
                                          "you what to do at the end."});
    // Back again, it stays lost: what the run wrote there no longer counts.
    mounts->mount(gone.toStdString(), false);
    QCOMPARE(model->state().lost, expected);
  }

  // The tiles read the drives in every stage: a change of the volumes tells them (the view's
  // notice), so copy 2's drive plugged back in while the run is blocked or after it, and copy 1's
  // free space then, show.
  void theTilesHearOfTheDrivesInEveryStage_data() {
    QTest::addColumn<int>("stage");
    QTest::addColumn<QString>("note2");  // copy 2's tile once its drive is back
    QTest::newRow("check-in") << static_cast<int>(Stage::checkIn) << "Ready";
    QTest::newRow("blocked") << static_cast<int>(Stage::blocked) << "Ready";
    QTest::newRow("done") << static_cast<int>(Stage::done) << "Checked 4";
  }
  void theTilesHearOfTheDrivesInEveryStage() {
    QFETCH(int, stage);
    QFETCH(QString, note2);
    const std::string a = (folders->root() / "media" / "A").string();
    const std::string b = (folders->root() / "media" / "B").string();
    fakes->inspector->unmounted.insert(b);
    fakes->inspector->free[a] = 3'000'000'000;
    checkInWithDrives({"A"});
    model->setStage(static_cast<Stage>(stage));
    if (stage == static_cast<int>(Stage::done)) {
      RunSummary summary;
      summary.verdict = RunVerdict::clearCard(2);
      summary.media = 4;
      summary.verifiedCopies = {1, 2};
      model->set(RunModel::Field::summary, &RunState::summary, std::optional<RunSummary>{summary});
    }
    QCoreApplication::processEvents();
    auto tile = [&](int copy) {
      return model->property("copyTiles").toMap()[QString::number(copy)].toMap();
    };
    QVERIFY(tile(2)["meta"].toString().endsWith("not plugged in"));
    QVERIFY(tile(1)["meta"].toString().endsWith(" 3.0 GB free"));

    QSignalSpy told(model.get(), &RunModel::wordsChanged);
    fakes->inspector->free[a] = 1'000'000'000;
    fakes->inspector->unmounted.erase(b);
    mounts->mount("B", false);
    QTRY_COMPARE_WITH_TIMEOUT(told.size(), 1, test::eventWaitMs);
    QCOMPARE(tile(2)["note"].toString(), note2);
    QVERIFY(!tile(2)["meta"].toString().contains("not plugged in"));
    QVERIFY(tile(1)["meta"].toString().endsWith(" 1.0 GB free"));
  }
};

VESSIK_APP_TEST_MAIN(WaitingCopyTest)
#include "waiting_copy_test.moc"
