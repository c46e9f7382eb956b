// The run model keeps the computer awake through login1 on the system bus, here a private bus
// with a fake login1 that reports each inhibitor it hands out and the moment its descriptor is
// closed: the carry's and the catch-up's reasons, and the lock let go however the work ends.
#include <QProcess>

#include "Vessik/foundation/card_shelf.hpp"
#include "Vessik/foundation/run_store.hpp"
#include "Vessik/run/run_model.hpp"
#include "app_test.hpp"
#include "engine/backup/records/engine_error.hpp"
#include "fake_login1_bus.hpp"
#include "fake_services.hpp"

using namespace vessik;
using namespace vessik::app;

namespace {

// Copies are numbered from 1, so clearSummary(2) lists verified copies 1 and 2 beside the verdict
// clearCard(2). The 3 media are the same 3 that makeCarrying() puts in the plan's report.
RunSummary clearSummary(int copies) {
  RunSummary summary;
  summary.jobId = "job-1";
  summary.verdict = RunVerdict::clearCard(copies);
  summary.media = 3;
  summary.copied = 3;
  for (int copy = 1; copy <= copies; ++copy) summary.verifiedCopies.push_back(copy);
  return summary;
}

}  // namespace

// One bus and one fake login1 serve all the tests, so their lines form a single stream. A test has
// to read the lines it causes in order, and cleanup() clears away the rest.
class KeepAwakeTest : public QObject {
  Q_OBJECT

  test::FakeLogin1Bus login1;
  // The model is declared last so that it is destroyed first: it was built with raw pointers to
  // the store and the shelf.
  std::unique_ptr<test::TestFolders> folders;
  std::unique_ptr<test::FakeServices> fakes;
  std::unique_ptr<RunStore> store;
  std::unique_ptr<CardShelf> shelf;
  std::unique_ptr<RunModel> model;

  QString nextLine() { return login1.nextLine(); }

  /// A model with its own keep-awake (on the system bus) carrying a card to `copies` copies.
  void makeCarrying(int copies, bool phone = false) {
    // Each call replaces the folders, fakes, store and shelf in place, so no earlier model may
    // still be using them. cleanup() has already destroyed it by then.
    folders = std::make_unique<test::TestFolders>();
    fakes = std::make_unique<test::FakeServices>();
    store = RunStore::load(folders->path("runs.json"));
    shelf = std::make_unique<CardShelf>(fakes->clock);
    model = std::make_unique<RunModel>(fakes->services(store.get(), nullptr, shelf.get()));
    MountedVolume card;
    card.url = "/media/card";
    card.name = "card";
    card.isCard = true;
    // The state is written field by field, as if the card had been found and the drives chosen, so
    // the test reaches the plan stage without any detection.
    model->set(RunModel::Field::card, &RunState::card, std::optional<MountedVolume>{card});
    if (phone)
      model->set(RunModel::Field::phoneName, &RunState::phoneName,
                 std::optional<std::string>{"Ana's iPhone"});
    std::vector<CopyTarget> targets;
    for (int i = 1; i <= copies; ++i) {
      CopyTarget target;
      target.label = "Drive " + std::to_string(i);
      target.url = "/media/drive" + std::to_string(i);
      targets.push_back(target);
    }
    model->set(RunModel::Field::targets, &RunState::targets, targets);
    model->setCopyCount(copies);
    model->setStage(Stage::plan);
    PlanReport report;
    report.media = 3;
    model->set(RunModel::Field::report, &RunState::report, std::optional<PlanReport>{report});
    model->setRemember(false);
    model->carry();
    // carry() must have started exactly one job; the tests end that job by hand through runs[0].
    QCOMPARE(fakes->jobs->runs.size(), 1u);
  }

  // Plays the end of a job. With a summary, the copy-done and summary events arrive before the
  // end, as the model needs them to reach a verdict; without one, the job ends on its error alone.
  // A null error is a normal end.
  void finish(const test::FakeJobs::Job& job, std::optional<RunSummary> summary,
              std::exception_ptr error = nullptr) {
    if (summary) {
      job.push(EngineEvent::copyDone());
      job.push(EngineEvent::summary(*summary));
    }
    job.finish(error);
    QVERIFY(job.handled());
    fakes->clock.advance(1.2);  // the verdict's own step and the recount's hold
  }

 private Q_SLOTS:
  // The bus has to run before the first model asks for a lock. The "ready" line is read here, so
  // the first line a test sees is its own inhibitor; a skip here skips every test.
  void initTestCase() {
    if (!login1.start()) QSKIP("no private dbus-daemon here");
    QCOMPARE(nextLine(), QString("ready"));
  }

  // The model goes first, because destroying it is itself a way to release a lock, and only then
  // are the remaining lines drained.
  void cleanup() {
    model.reset();
    // Whatever a test left held is let go before the next one reads the fake's lines.
    login1.drain();
  }

  // Five rows end the same card carry in five ways. The sixth repeats the verdict with a phone
  // name set, which changes only the reason login1 is given.
  void theCarryHoldsTheComputerAwakeUntilItEnds_data() {
    QTest::addColumn<QString>("end");
    QTest::addColumn<bool>("phone");
    for (const char* end : {"verdict", "stop", "failure", "leave", "model gone"})
      QTest::newRow(end) << QString(end) << false;
    QTest::newRow("iPhone verdict") << "verdict" << true;
  }
  void theCarryHoldsTheComputerAwakeUntilItEnds() {
    QFETCH(QString, end);
    QFETCH(bool, phone);
    makeCarrying(1, phone);
    const QString reason = phone ? "Vessik is backing up an iPhone" : "Vessik is copying a card";
    // The fields follow login1's Inhibit call: what is blocked, who asks, why, and the mode.
    QCOMPARE(nextLine(), "inhibit idle|Vessik|" + reason + "|block");
    const test::FakeJobs::Job& run = fakes->jobs->runs[0];
    if (end == "verdict") {
      finish(run, clearSummary(1));
      QCOMPARE(model->state().stage, Stage::done);
    } else if (end == "stop") {
      // A stop takes two steps: the model asks for it, then the job ends with the stopped error.
      // That error returns to the plan, while the ordinary one in the next branch leads to the
      // blocked stage.
      model->stopCarry();
      finish(run, std::nullopt, std::make_exception_ptr(EngineError::stopped()));
      QCOMPARE(model->state().stage, Stage::plan);
    } else if (end == "failure") {
      finish(run, std::nullopt, std::make_exception_ptr(std::runtime_error("Input/output error")));
      QCOMPARE(model->state().stage, Stage::blocked);
    } else if (end == "leave") {
      // The job is never finished in this branch or the next, so the lock must go with the run or
      // the model, without waiting for the job's end.
      model->leaveRun();
      QCOMPARE(model->state().stage, Stage::idle);
    } else {
      model.reset();
    }
    // The descriptor login1 handed out is closed: the lock is gone.
    QCOMPARE(nextLine(), "released " + reason);
  }

  void theCatchUpHoldsItWithItsOwnReason_data() {
    QTest::addColumn<bool>("fails");
    QTest::newRow("caught up") << false;
    QTest::newRow("fill fails") << true;
  }
  void theCatchUpHoldsItWithItsOwnReason() {
    QFETCH(bool, fails);
    makeCarrying(2);
    QCOMPARE(nextLine(), QString("inhibit idle|Vessik|Vessik is copying a card|block"));
    // The carry has to end and release its lock before the fill starts; otherwise the two reasons
    // would mix in the line stream.
    finish(fakes->jobs->runs[0], clearSummary(2));
    QCOMPARE(nextLine(), QString("released Vessik is copying a card"));
    const auto copies = model->destinations();
    // The fill works between two destinations, which is why this test carries to two copies.
    model->set(RunModel::Field::parityFill, &RunState::parityFill,
               std::optional<ParityFill>{ParityFill{copies[0], copies[1], 2, 2}});
    model->startParityFill();
    QCOMPARE(fakes->jobs->fills.size(), 1u);
    QCOMPARE(nextLine(), QString("inhibit idle|Vessik|Vessik is copying missing files|block"));
    if (fails)
      finish(fakes->jobs->fills[0], std::nullopt,
             std::make_exception_ptr(EngineError::noDestinations()));
    else
      finish(fakes->jobs->fills[0], clearSummary(1));
    // The stage is done in both rows: a failed fill ends the catching up, but does not turn the
    // finished run into a blocked one.
    QCOMPARE(model->state().stage, Stage::done);
    QVERIFY(!model->state().catchingUp);
    QCOMPARE(nextLine(), QString("released Vessik is copying missing files"));
  }
};

VESSIK_APP_TEST_MAIN(KeepAwakeTest)
#include "keep_awake_test.moc"
