// The run model's state, its assignment rule and planning, with a fake engine and a manual clock.
#include "Vessik/run/run_model.hpp"

#include <QSettings>
#include <QSignalSpy>
#include <latch>

#include "app_test.hpp"
#include "engine/backup/records/engine_error.hpp"
#include "fake_services.hpp"

using namespace vessik;
using namespace vessik::app;

namespace {

using test::FakeJobs;

// Exercises the run model's state, signals and planning without a real engine. FakeJobs records
// each plan the model asks for, and the test plays the engine by pushing events into that plan and
// finishing it, while a ManualClock decides when the pause after an edit is over. Tests that plan
// begin with makePlanning(), and check handled() on a finished plan before reading what it did to
// the state. The last test leaves the model out and runs real worker threads.
PlanReport reportOf(int wouldCopy) {
  PlanReport report;
  report.wouldCopy = wouldCopy;
  return report;
}

}  // namespace

// The test keeps its own share of the jobs, so a plan's stream can still be fed after the model is
// gone.
class RunModelTest : public QObject {
  Q_OBJECT

  std::shared_ptr<FakeJobs> jobs;
  std::unique_ptr<ManualClock> clock;
  std::unique_ptr<RunModel> model;

  void makeModel() {
    jobs = std::make_shared<FakeJobs>();
    clock = std::make_unique<ManualClock>();
    RunModel::Services services;
    services.jobs = jobs;
    services.clock = clock.get();
    model = std::make_unique<RunModel>(services);
  }
  /// A model with a card checked in, in the plan stage.
  void makePlanning() {
    makeModel();
    MountedVolume card;
    card.url = "/media/card";
    card.name = "card";
    // The card must be in place before anything is planned. Entering the plan stage asks for no
    // plan by itself, so tests start with none recorded.
    model->set(RunModel::Field::card, &RunState::card, std::optional<MountedVolume>{card});
    model->setStage(Stage::plan);
  }

 private Q_SLOTS:
  // The setting is stored outside the model and would otherwise carry over from one test to the
  // next.
  void init() { QSettings().remove("tipsHidden"); }

  void initialValues() {
    // Written before the model is made, because the model takes its starting value from the
    // settings.
    QSettings().setValue("tipsHidden", true);
    makeModel();
    const RunState& s = model->state();
    QCOMPARE(s.stage, Stage::idle);
    QVERIFY(!s.card && !s.phone && !s.phoneName);
    QCOMPARE(s.copyCount, 1);
    QCOMPARE(s.layout, FolderLayout::month);
    QCOMPARE(s.monthStyle, MonthStyle::english);
    QCOMPARE(s.mode, RunMode::askFirst);
    QVERIFY(s.remember && s.isNewCamera && !s.planning);
    QVERIFY(s.checked.empty() && s.newFiles.empty() && s.targets.empty());
    QVERIFY(s.tipsHidden);
    QCOMPARE(s.planGeneration, 0);
  }

  void sameStageTwiceTellsNoOne() {
    makeModel();
    model->setStage(Stage::plan);
    // Both fields are set after the first stage change, since a real change clears them. If they
    // survive the second call, the handler did not run.
    model->set(RunModel::Field::progressLine, &RunState::progressLine,
               std::optional<std::string>{"Reading the card."});
    model->set(RunModel::Field::checkInStuck, &RunState::checkInStuck, true);
    QSignalSpy stage(model.get(), &RunModel::stageChanged);
    QSignalSpy fields(model.get(), &RunModel::fieldChanged);
    model->setStage(Stage::plan);
    QCOMPARE(stage.count(), 0);
    QCOMPARE(fields.count(), 0);
    QCOMPARE(model->state().progressLine, std::optional<std::string>{"Reading the card."});
    QVERIFY(model->state().checkInStuck);
    // A real change runs the handler.
    model->setStage(Stage::done);
    QCOMPARE(stage.count(), 1);
    QVERIFY(!model->state().progressLine && !model->state().checkInStuck);
  }

  void equalValuesDoNotSignalButPhoneAlwaysDoes() {
    makeModel();
    QSignalSpy fields(model.get(), &RunModel::fieldChanged);
    QVERIFY(!model->set(RunModel::Field::catchTotal, &RunState::catchTotal, 0));
    QCOMPARE(fields.count(), 0);
    // Null replaces null here and still signals. These two setters do not compare, unlike set(),
    // which returned false above.
    model->setPhone(nullptr);
    model->setNotesJob(nullptr);
    QCOMPARE(fields.count(), 2);
    model->appendNewFile(1, "2024/a.jpg");
    model->addChecked(1);
    model->addChecked(1);
    QCOMPARE(model->state().checked.at(1), 2);
    // Two signals from the setters, one for the new file and one for each addChecked() make five.
    QCOMPARE(fields.count(), 5);
  }

  void wordsChangeOncePerTurn() {
    makeModel();
    QSignalSpy words(model.get(), &RunModel::wordsChanged);
    model->setCopyCount(2);
    model->set(RunModel::Field::catchTotal, &RunState::catchTotal, 7);
    // Two edits have been made, but the signal waits for the event loop. That is how both end up
    // in one.
    QCOMPARE(words.count(), 0);
    QVERIFY(words.wait(test::eventWaitMs));
    QCOMPARE(words.count(), 1);
  }

  void equalTipsHiddenStillWrites() {
    makeModel();
    QSignalSpy tips(model.get(), &RunModel::tipsHiddenChanged);
    // The value equals the starting one, so no signal is sent, yet the key is written: the user's
    // choice is stored even when it matches the default.
    model->setTipsHidden(false);
    QCOMPARE(tips.count(), 0);
    QVERIFY(QSettings().contains("tipsHidden"));
    model->setTipsHidden(true);
    QCOMPARE(tips.count(), 1);
    QCOMPARE(QSettings().value("tipsHidden").toBool(), true);
  }

  void longTagKeepsFortyCharacters() {
    makeModel();
    std::string tag, forty;
    for (int i = 0; i < 41; ++i) {
      // Each thumb is two code points and eight bytes in UTF-8. A limit counted in either unit
      // would cut the tag short or split a character.
      tag += "\U0001F44D\U0001F3FD";  // thumbs up with a skin tone: one character
      // The copy is taken after the 40th thumb, so the 41st is the one that must be dropped.
      if (i == 39) forty = tag;
    }
    model->setShootTag(tag);
    QCOMPARE(model->state().shootTag, forty);
    model->setShootTag("short");
    QCOMPARE(model->state().shootTag, std::string("short"));
  }

  // Autopilot depends on the camera being remembered, so turning that off also moves the mode back
  // to asking first.
  void rememberOffLeavesAutopilot() {
    makeModel();
    model->setMode(RunMode::autopilot);
    model->setRemember(false);
    QCOMPARE(model->state().mode, RunMode::askFirst);
  }

  void editsInABurstPlanOnce() {
    makePlanning();
    const char* names[] = {"A", "Ab", "Abc", "Abcd", "Abcde"};
    for (const char* name : names) {
      model->setCameraName(name);
      clock->advance(0.05);
    }
    // Each edit raises the generation, even though only the last one leads to a plan.
    QCOMPARE(model->state().planGeneration, 5);
    QVERIFY(model->state().planning);
    // The last edit was 0.05 s ago and the first 0.25 s ago. Each edit starts the pause again, so
    // no plan has gone out.
    QCOMPARE(jobs->plans.size(), 0u);
    clock->advance(0.3);
    QCOMPARE(jobs->plans.size(), 1u);
    // The request is built when the pause ends, not at the first edit, so it carries the last name
    // typed.
    QCOMPARE(jobs->plans[0].request.profile.name, std::string("Abcde"));
  }

  void whichEditsPlanAgain() {
    makePlanning();
    model->setLayout(FolderLayout::month);  // equal: nothing
    // A full second outlasts the pause, so each edit is judged alone and cannot merge with the
    // next.
    clock->advance(1);
    QCOMPARE(jobs->plans.size(), 0u);
    model->setLayout(FolderLayout::day);
    clock->advance(1);
    QCOMPARE(jobs->plans.size(), 1u);
    model->setShootTag("wedding");  // day has no {tag}
    clock->advance(1);
    QCOMPARE(jobs->plans.size(), 1u);
    model->setLayout(FolderLayout::dayTag);
    clock->advance(1);
    model->setShootTag("party");
    clock->advance(1);
    // The count of 3 comes from the day layout, the dayTag layout and the tag "party". The same
    // kind of tag edit planned nothing under the day layout.
    QCOMPARE(jobs->plans.size(), 3u);
  }

  void noPlanOutsideCheckInAndPlan() {
    makeModel();
    // With true, startPlan() skips the pause. Here it does not even raise the generation, as the
    // stage is idle.
    model->startPlan(true);  // idle, no card
    QCOMPARE(model->state().planGeneration, 0);
    makePlanning();
    // The card is still there, so it is the stage alone that stops the plan.
    model->setStage(Stage::carry);
    model->startPlan(true);
    QCOMPARE(jobs->plans.size(), 0u);
  }

  void planEventsReachTheModel() {
    makePlanning();
    model->startPlan(true);
    QCOMPARE(jobs->plans.size(), 1u);
    jobs->plans[0].push(EngineEvent::cardSnapshot({}));
    jobs->plans[0].push(EngineEvent::plan(reportOf(12)));
    jobs->plans[0].finish();
    QVERIFY(jobs->plans[0].handled());
    QVERIFY(model->state().snapshot);
    QCOMPARE(model->state().report->wouldCopy, 12);
    QVERIFY(!model->state().planning);
    QVERIFY(!model->state().blockedError);
  }

  void olderPlansLateEventsNeverLand() {
    makePlanning();
    model->startPlan(true);
    // The second start makes the first plan outdated, though its stream stays open and can still
    // deliver.
    model->startPlan(true);
    QCOMPARE(jobs->plans.size(), 2u);
    jobs->plans[0].push(EngineEvent::plan(reportOf(1)));
    jobs->plans[0].finish();
    QVERIFY(jobs->plans[0].handled());
    // Neither the old report nor the old stream's end may count. If the end did, planning would
    // turn off while the newer plan is still running.
    QVERIFY(!model->state().report);
    QVERIFY(model->state().planning);
    jobs->plans[1].push(EngineEvent::plan(reportOf(2)));
    jobs->plans[1].finish();
    QVERIFY(jobs->plans[1].handled());
    QCOMPARE(model->state().report->wouldCopy, 2);
    QVERIFY(!model->state().planning);
  }

  void thrownPlanErrorsBlock_data() {
    QTest::addColumn<bool>("withEvent");
    QTest::addColumn<bool>("engineError");
    QTest::addColumn<QString>("code");
    QTest::newRow("engine error, no event") << false << true << "sourceMissing";
    QTest::newRow("other error, no event") << false << false << "runFailed";
    // An error event that came before the throw wins: its code stays and sourceMissing does not
    // replace it.
    QTest::newRow("error event first") << true << true << "eventCode";
  }
  void thrownPlanErrorsBlock() {
    QFETCH(bool, withEvent);
    QFETCH(bool, engineError);
    QFETCH(QString, code);
    makePlanning();
    model->startPlan(true);
    if (withEvent) jobs->plans[0].push(EngineEvent::error({"eventCode", "From the event."}));
    // An EngineError brings its own code. Another exception gets runFailed, with its what() text
    // as the message.
    jobs->plans[0].finish(engineError
                              ? std::make_exception_ptr(EngineError::sourceMissing("card"))
                              : std::make_exception_ptr(std::runtime_error("Listing failed.")));
    QVERIFY(jobs->plans[0].handled());
    QVERIFY(model->state().blockedError);
    QCOMPARE(QString::fromStdString(model->state().blockedError->code), code);
    QVERIFY(!model->state().blockedError->message.empty());
    if (!engineError)
      QCOMPARE(model->state().blockedError->message, std::string("Listing failed."));
    // A failed plan leaves the user in the plan stage, with the error on show and planning off.
    QCOMPARE(model->state().stage, Stage::plan);
    QVERIFY(!model->state().planning);
  }

  // Cleared as the new plan starts, not when its events come: a plan that then succeeds must not
  // leave the old error on show.
  void aNewPlanClearsTheLastPlansError() {
    makePlanning();
    model->startPlan(true);
    jobs->plans[0].push(EngineEvent::error({"copyFull", "T7 is full."}));
    jobs->plans[0].finish();
    QVERIFY(jobs->plans[0].handled());
    QVERIFY(model->state().blockedError);
    model->startPlan(false);  // cleared as it starts, before the pause is over
    QVERIFY(!model->state().blockedError);
    clock->advance(0.3);
    jobs->plans[1].push(EngineEvent::plan(reportOf(4)));
    jobs->plans[1].finish();
    QVERIFY(jobs->plans[1].handled());
    QVERIFY(!model->state().blockedError);
    QCOMPARE(model->state().report->wouldCopy, 4);
  }

  void modelReleasedWhilePlanStreams() {
    makePlanning();
    model->startPlan(true);
    // Copied so that the test can go on feeding the stream after the model is released.
    FakeJobs::Plan plan = jobs->plans[0];
    plan.push(EngineEvent::cardSnapshot({}));
    model.reset();
    plan.push(EngineEvent::plan(reportOf(3)));
    plan.finish();
    // Gives a read that was queued for the old model the chance to run, which is where a use of
    // the released model would show.
    QCoreApplication::processEvents();  // nothing is read and nothing crashes
  }

  void requestFromTheChoices() {
    makeModel();
    QVERIFY(!model->makeRunRequest());
    // Sets a phone pointer that holds nothing. It must count the same as no source at all.
    model->setPhone(std::shared_ptr<MediaSource>());
    QVERIFY(!model->makeRunRequest());  // an empty phone is no phone
    makePlanning();
    model->set(RunModel::Field::targets, &RunState::targets,
               std::vector<CopyTarget>{{"A", "/mnt/a"}, {"B", "/mnt/b"}});
    model->setCopyCount(2);
    CardCamera camera;
    FolderCamera first, second, third, fourth;
    first.preset = CameraPreset::gopro();
    first.folders = {"DCIM/100A", "DCIM/SHARED"};
    first.model = "First";
    second.preset = CameraPreset::gopro();
    // This folder is also in the first camera's list. One folder can have only one profile, so the
    // overlap has to be settled.
    second.folders = {"DCIM/SHARED"};
    second.model = "Second";
    // Without a model: named by the preset, never by the identity text.
    third.preset = CameraPreset::canon();
    third.folders = {"DCIM/101CANON"};
    fourth.preset = CameraPreset::sony();
    fourth.folders = {"DCIM/102MSDCF"};
    fourth.model = "ILCE-7M4";
    // The serial must not show in the name: the fourth camera comes out as "Sony ILCE-7M4".
    fourth.serial = "came:00ff";
    camera.others = {first, second, third, fourth};
    model->set(RunModel::Field::camera, &RunState::camera, std::optional<CardCamera>{camera});
    // A name of the user's is trimmed; one of only spaces gives the camera its display name.
    model->setOtherNames({{first.id(), "  Helmet \t"}, {fourth.id(), "   "}});
    // Made twice from the same state to show that each request gets a job id of its own.
    const auto one = model->makeRunRequest();
    const auto two = model->makeRunRequest();
    QVERIFY(one && two);
    QCOMPARE(one->source, std::filesystem::path("/media/card"));
    QCOMPARE(one->destinations.size(), 2u);
    // Copies are numbered from 1, so the destination at index 1 is copy 2.
    QCOMPARE(one->destinations[1].copy, 2);
    QCOMPARE(one->requiredCopies, 2);
    // 8 × 1,048,576 bytes, which is 8 MiB.
    QCOMPARE(one->chunkSize, 8'388'608);
    QVERIFY(one->jobId != two->jobId);
    // The later camera in the list wins a shared folder, so this one goes to Second. The user's
    // name for the first camera applies only to the folder it has to itself.
    QCOMPARE(one->folderProfiles.at("DCIM/SHARED").name, std::string("GoPro Second"));
    QCOMPARE(one->folderProfiles.at("DCIM/100A").name, std::string("Helmet"));
    QCOMPARE(one->folderProfiles.at("DCIM/101CANON").name, std::string("Canon"));
    QCOMPARE(one->folderProfiles.at("DCIM/102MSDCF").name, std::string("Sony ILCE-7M4"));
  }

  void workerThreads() {
    auto waker = std::make_shared<PumpWaker>();
    // Nothing emitted: the stream just ends.
    auto quiet = startWorkerThread([](const EngineEventStream::Producer&) {}, waker);
    // An empty next() marks the end of the stream, and error() then tells a normal end from a
    // throw.
    QVERIFY(!quiet.next());
    QVERIFY(!quiet.error());
    // A throw before and after events: the events come, then the error.
    auto before = startWorkerThread(
        [](const EngineEventStream::Producer&) { throw std::runtime_error("at once"); }, waker);
    QVERIFY(!before.next());
    QVERIFY(before.error());
    auto after = startWorkerThread(
        [](const EngineEventStream::Producer& p) {
          p.push(EngineEvent::cardSnapshot({}));
          p.push(EngineEvent::copyDone());
          throw std::runtime_error("later");
        },
        waker);
    // The throw does not overtake events already pushed: both come out in order, and only then
    // does the stream end with the error.
    QCOMPARE(after.next()->kind(), EngineEvent::Kind::cardSnapshot);
    QCOMPARE(after.next()->kind(), EngineEvent::Kind::copyDone);
    QVERIFY(!after.next());
    QVERIFY(after.error());
    // Two plans run at the same time: each waits for the other to start.
    std::latch both(2);
    // The latch is captured by reference so that both threads count down the same one. It must
    // outlive them.
    auto job = [&both](const EngineEventStream::Producer& p) {
      // Blocks until the other job gets here too. If jobs ran one after another, the first would
      // wait forever and the test would hang.
      both.arrive_and_wait();
      p.push(EngineEvent::copyDone());
    };
    auto a = startWorkerThread(job, waker);
    auto b = startWorkerThread(job, waker);
    QVERIFY(a.next() && b.next());
    QVERIFY(!a.next() && !b.next());
  }
};

VESSIK_APP_TEST_MAIN(RunModelTest)
#include "run_model_test.moc"
