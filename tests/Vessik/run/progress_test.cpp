// The desk's progress line through the model: the same kind is kept 4 s, a new kind shows at once,
// and the running count moves with the copy tiles.
#include <QSettings>

#include "Vessik/run/run_model.hpp"
#include "app_test.hpp"

using namespace vessik;
using namespace vessik::app;

// Checks the one-line progress text by setting run state by hand, calling updateProgressLine() and
// comparing the result. The model gets only a ManualClock as a service, so time passes only
// through advance() and the hold on a line can be tested to the tenth of a second. Each test
// starts from makeCarry(), which leaves the model in the carry stage with one drive and ten files.
// Tests of the reading lines then move it back to check-in.
class ProgressTest : public QObject {
  Q_OBJECT

  std::unique_ptr<ManualClock> clock;
  std::unique_ptr<RunModel> model;

  void makeCarry() {
    clock = std::make_unique<ManualClock>();
    RunModel::Services services;
    services.clock = clock.get();
    model = std::make_unique<RunModel>(services);
    model->set(RunModel::Field::targets, &RunState::targets,
               std::vector<CopyTarget>{{"Red drive", "/media/red"}});
    PlanReport report;
    // The total in lines such as "2 of 10 checked". It is set with the drive before the carry
    // starts, so the first line already has both.
    report.media = 10;
    model->set(RunModel::Field::report, &RunState::report, std::optional<PlanReport>{report});
    model->setStage(Stage::carry);
  }
  // An unset line reads as "none", so a missing line fails a comparison with readable text.
  std::string line() const { return model->state().progressLine.value_or("none"); }
  void advance(double seconds) { clock->set(Date{clock->now().secondsSince1970 + seconds}); }

 private Q_SLOTS:
  void snapshotDuringCheckIn() {
    makeCarry();
    model->setStage(Stage::checkIn);
    model->set(RunModel::Field::snapshot, &RunState::snapshot,
               std::optional<CardSnapshotEvent>{CardSnapshotEvent{1, ""}});
    model->updateProgressLine();
    QCOMPARE(line(), std::string("Reading the card: 1 file so far."));
    QCOMPARE(model->progressLineText(), QString("Reading the card: 1 file so far."));
  }

  void sameKindIsHeldFourSeconds() {
    makeCarry();
    // The stage change clears the carry's line, so the first count shows without waiting for a
    // hold to run out.
    model->setStage(Stage::checkIn);
    auto counted = [&](int count) {
      model->set(RunModel::Field::snapshot, &RunState::snapshot,
                 std::optional<CardSnapshotEvent>{CardSnapshotEvent{count, ""}});
      model->updateProgressLine();
    };
    counted(2);
    QCOMPARE(line(), std::string("Reading the card: 2 files so far."));
    // 3.9 s after the line was shown it still holds, although the state already counts 3 files.
    advance(3.9);
    counted(3);
    QCOMPARE(line(), std::string("Reading the card: 2 files so far."));
    // 3.9 + 0.1 makes 4 s, the first moment a line of the same kind may change. The snapshot
    // equals the last one, so only the time lets the new text through.
    advance(0.1);
    counted(3);
    QCOMPARE(line(), std::string("Reading the card: 3 files so far."));
    // A new kind shows at once.
    model->set(RunModel::Field::inventory, &RunState::inventory,
               std::optional<InventoryEvent>{InventoryEvent{3, 3}});
    model->updateProgressLine();
    QCOMPARE(line(), std::string("Found 3 clips. Working out where they go."));
  }

  void runningCountIsTheTilesCount() {
    makeCarry();
    // Reads the count as the interface gets it, from the copyTiles property, whose keys are copy
    // numbers as text.
    auto tileCount = [&] {
      return model->property("copyTiles").toMap()["1"].toMap()["count"].toString().toStdString();
    };
    model->addChecked(1, 2);
    model->updateProgressLine();
    QCOMPARE(line(), std::string("2 of 10 checked on Red drive, all matching."));
    // Within the 4 s a line of one kind is held, the count still moves with the tile's.
    model->addChecked(1, 5);
    // addChecked() adds to the count, so 2 + 5 gives 7. Only 0.5 s have passed, well inside the
    // hold.
    advance(0.5);
    model->updateProgressLine();
    QCOMPARE(line(), std::string("7 of 10 checked on Red drive, all matching."));
    QCOMPARE(tileCount(), std::string("7 / 10"));
    // A new kind shows at once.
    model->set(RunModel::Field::paused, &RunState::paused, true);
    model->updateProgressLine();
    QCOMPARE(line(), std::string("Paused. The 7 clips checked so far are safe."));
  }

  // The attempt number is part of the kind, as "retry2" shows, so the second attempt is a new kind
  // and replaces the first with no time passed. The line names the file without its folder.
  void eachRetryShowsAtOnce() {
    makeCarry();
    model->set(RunModel::Field::retries, &RunState::retries,
               std::map<int, RetryEvent>{{1, {1, "DCIM/A.MP4", 1}}});
    model->updateProgressLine();
    QCOMPARE(line(), std::string("A.MP4 didn't match on Red drive. Trying again, 1 of 3."));
    model->set(RunModel::Field::retries, &RunState::retries,
               std::map<int, RetryEvent>{{1, {1, "DCIM/A.MP4", 2}}});
    model->updateProgressLine();
    QCOMPARE(line(), std::string("A.MP4 didn't match on Red drive. Trying again, 2 of 3."));
    QCOMPARE(model->state().progressKind, std::optional<std::string>{"retry2"});
  }

  void noLineClearsLineAndKind() {
    makeCarry();
    // Entering the carry has already written a line, with no call to updateProgressLine().
    QVERIFY(model->state().progressLine);
    model->setStage(Stage::done);
    // The kind must go with the line, or the next line of that kind could be measured against one
    // no longer shown.
    QVERIFY(!model->state().progressLine && !model->state().progressKind);
  }
};

VESSIK_APP_TEST_MAIN(ProgressTest)
#include "progress_test.moc"
