// Copies' drives coming and going around a run. After a run that left copy 2 waiting for its
// drive: the drive coming back starts the catch-up, trying again each second while its folder is
// not reachable yet, five times at most. During the carry: a copy's drive going is that copy lost.
// A real history and volume watcher over a made-up mount table, fake engine jobs and a manual
// clock.
#include <QSignalSpy>

#include "Vessik/foundation/run_store.hpp"
#include "Vessik/run/run_model.hpp"
#include "app_test.hpp"
#include "fake_mounts.hpp"
#include "fake_services.hpp"

using namespace vessik;
using namespace vessik::app;

class WaitingCopyTest : public QObject {
  Q_OBJECT

  std::unique_ptr<test::TestFolders> folders;
  std::unique_ptr<test::FakeMounts> mounts;
  std::unique_ptr<test::FakeServices> fakes;
  std::unique_ptr<RunStore> store;
  std::unique_ptr<RunModel> model;

  // A model whose history keeps copies on drives A and B, with a card checked in and these drives
  // mounted.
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
    QTest::newRow("reachable at once") << 0 << 0;
    QTest::newRow("after 3 s: the third try") << 3 << 3;
    QTest::newRow("after 5 s: the last try") << 5 << 5;
    QTest::newRow("after 6 s: too late") << 6 << -1;
  }
  void theDriveComingBackStartsTheCatchUp() {
    QFETCH(int, reachableAfter);
    QFETCH(int, startsAfter);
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
    mounts->mount("B", false);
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
    QCoreApplication::processEvents();
    QCOMPARE(told.size(), 1);
    QCOMPARE(tile(2)["note"].toString(), note2);
    QVERIFY(!tile(2)["meta"].toString().contains("not plugged in"));
    QVERIFY(tile(1)["meta"].toString().endsWith(" 1.0 GB free"));
  }
};

VESSIK_APP_TEST_MAIN(WaitingCopyTest)
#include "waiting_copy_test.moc"
