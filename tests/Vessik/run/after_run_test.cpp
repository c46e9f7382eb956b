// After the run: the assistant's requests and the run's facts, the review of new files, library
// notes, the file manager views and the offers. Fakes stand in for the assistant, the desktop,
// the review checks and the describer; background work runs when the test says.
#include <QSignalSpy>
#include <QTemporaryDir>
#include <fstream>

#include "Vessik/foundation/demo_trace.hpp"
#include "Vessik/foundation/run_store.hpp"
#include "Vessik/run/notes_worker.hpp"
#include "Vessik/run/run_model.hpp"
#include "after_run_fakes.hpp"
#include "app_test.hpp"
#include "fake_services.hpp"

using namespace vessik;
using namespace vessik::app;
using namespace vessik::app::test;
using agent::AgentTool;
using agent::Escalation;

namespace {

// The preset id "sony" and the serial "1234" come back later as the camera's key "sony:1234" in
// the run history, so changing either one breaks the streak and autopilot tests. withId() is
// dereferenced unchecked: a preset with that id has to exist.
CardCamera sonyCamera() {
  CardCamera camera;
  camera.preset = *CameraPreset::withId("sony");
  camera.model = "ILCE-7M4";
  camera.make = "SONY";
  camera.serial = "1234";
  camera.looksLikeCamera = true;
  return camera;
}

// The counts add up: 30 to copy plus 10 already safe make the 40 media. The byte figures differ on
// purpose (4000 in all, 3000 for copy 1, 2500 for copy 2), so a test can tell which one reached
// the facts.
PlanReport planReport() {
  PlanReport report;
  report.media = 40;
  report.bytes = 4000;
  report.wouldCopy = 30;
  report.alreadySafe = 10;
  report.helpersSkipped = 2;
  report.neededBytes = {{1, 3000}, {2, 2500}};
  return report;
}

// Repeats the totals of planReport(), so facts taken before and after the run can be compared
// number by number. Only the verdict and the verified copy numbers vary; a test that needs lost
// copies or a short count edits the result.
RunSummary summaryOf(RunVerdict verdict, std::vector<int> verified) {
  RunSummary summary;
  summary.verdict = std::move(verdict);
  summary.verifiedCopies = std::move(verified);
  summary.media = 40;
  summary.copied = 30;
  summary.alreadyPresent = 10;
  summary.bytes = 4000;
  summary.bytesCopied = 3000;
  return summary;
}

AgentSuggestion suggestion(AgentTool tool) { return {tool, "label"}; }

}  // namespace

// Each test builds a model with makeModel() or planned(), puts state into it with set(), asks for
// something, and then runs the queued work with background.runAll(). The model and the notes
// worker get raw pointers to things the fixture owns, so the order of building in init() and of
// taking down in cleanup() matters.
class AfterRunTest : public QObject {
  Q_OBJECT

  std::unique_ptr<TestFolders> folders;
  std::unique_ptr<FakeServices> fakes;
  // Work handed to it waits until runAll(), and waiting() tells how much is queued. That gap lets
  // a test change the state between a request and its answer. It is not rebuilt between tests, so
  // cleanup() has to drain it.
  ManualBackground background;
  std::shared_ptr<ScriptedBrain> brain;  // the assistant's, when it has one
  std::unique_ptr<DemoTrace> trace;
  std::unique_ptr<RunStore> store;
  std::unique_ptr<NotesWorker> notes;
  std::shared_ptr<NotingDescriber> describer;
  std::unique_ptr<RunModel> model;

  using F = RunModel::Field;

  // Drops the old model before building the next, so two models never share the same services at
  // once. It needs init() to have run, since every pointer passed here belongs to the fixture.
  void makeModel() {
    model.reset();
    RunModel::Services services =
        fakes->services(store.get(), nullptr, nullptr, nullptr, trace.get());
    services.background = background.get();
    services.notesWorker = notes.get();
    model = std::make_unique<RunModel>(services);
  }

  /// Copies in the run: copy n is the folder "copyn" labelled by the letter.
  void setCopies(int count) {
    // Copy numbers start at 1 while the vector starts at 0: with a count of 2, copy 1 is
    // targets[0], label "A", folder "copy1", and copy 2 is targets[1], label "B", folder "copy2".
    std::vector<CopyTarget> targets;
    for (int n = 1; n <= count; ++n) {
      CopyTarget target;
      target.label = std::string(1, static_cast<char>('A' + n - 1));
      target.url = folders->path("copy" + std::to_string(n));
      // Real folders on disk, so that a test can write files into a copy.
      std::filesystem::create_directories(target.url);
      targets.push_back(target);
    }
    model->set(F::targets, &RunState::targets, targets);
    model->set(F::copyCount, &RunState::copyCount, count);
  }

  /// A card run of a Sony camera, planned, with copies; stage as given.
  void planned(Stage stage, int copies = 2) {
    // Starts from a new model, so anything set on the previous one is gone, including a summary or
    // advice. Tests therefore call planned() first and set their own state after it.
    makeModel();
    MountedVolume card;
    card.url = folders->path("card");
    card.name = "CARD";
    std::filesystem::create_directories(card.url);
    model->set(F::card, &RunState::card, std::optional<MountedVolume>{card});
    model->set(F::camera, &RunState::camera, std::optional<CardCamera>{sonyCamera()});
    model->set(F::cameraName, &RunState::cameraName, std::string("Sony A7 IV"));
    model->set(F::report, &RunState::report, std::optional<PlanReport>{planReport()});
    setCopies(copies);
    // The stage goes last, so whatever follows a stage change finds the card, camera, report and
    // copies already in place.
    model->setStage(stage);
  }

  // Keeps a second handle on the brain the assistant uses, so a test can read its call count
  // afterwards. Without this call the fixture's handle stays null, so brain->advised must not be
  // read.
  void useBrain(std::shared_ptr<ScriptedBrain> scripted) {
    brain = scripted;
    fakes->assistant->brain = scripted;
  }

  // The summary is stored before the stage turns to done, so nothing sees a finished run without
  // its result.
  void finished(RunSummary summary) {
    model->set(F::summary, &RunState::summary, std::optional<RunSummary>{std::move(summary)});
    model->setStage(Stage::done);
  }

 private Q_SLOTS:
  // Qt Test calls this before each test function, and before each data row, so no state in the
  // folders, fakes, store or trace carries over.
  void init() {
    folders = std::make_unique<TestFolders>();
    fakes = std::make_unique<FakeServices>();
    brain.reset();
    trace = std::make_unique<DemoTrace>(false, fakes->clock);
    store = RunStore::load(folders->path("runs.json"));
    NotesWorker::Services services;
    describer = std::make_shared<NotingDescriber>();
    services.describer = describer;
    services.desktop = fakes->desktop;
    // The notes worker and the model share one queue, so a single runAll() moves both along.
    services.background = background.get();
    services.keepAwake = [](bool, const std::string&) {};
    // Points into the fakes, which is why cleanup() lets go of the notes worker before it lets go
    // of the fakes.
    services.clock = &fakes->clock;
    notes = std::make_unique<NotesWorker>(std::move(services));
  }
  // The model goes first; work still queued then runs without it, while the notes worker, trace
  // and fakes it may touch are still alive. Resetting the fakes earlier would leave the worker's
  // clock pointer dangling.
  void cleanup() {
    model.reset();
    background.runAll();
    notes.reset();
    trace.reset();
    fakes.reset();
  }

  // --- Facts ---

  void factsNeedACameraAndAPlan() {
    // A bare model has neither camera nor report, so there are no facts even for the plan.
    // planned() supplies both, and the hand back still needs a summary on top.
    makeModel();
    QVERIFY(!model->agentFacts(AgentTask::plan));
    planned(Stage::plan);
    QVERIFY(model->agentFacts(AgentTask::plan));
    QVERIFY(!model->agentFacts(AgentTask::handBack));  // no summary yet
  }

  void planFactsCarryThePlan() {
    planned(Stage::plan);
    PlanReport report = planReport();
    report.dateConflict = DateConflict{{"DCIM/a.jpg", "DCIM/b.jpg"}, {}, "2024", {}};
    model->set(F::report, &RunState::report, std::optional<PlanReport>{report});
    // The fill is set before the run is over, to show that it alone does not put a drift into the
    // facts.
    model->set(F::parityFill, &RunState::parityFill,
               std::optional<ParityFill>{ParityFill{{1, "A", "/a"}, {2, "B", "/b"}, 12, 100}});
    // With no summary yet, the escalate task draws on the plan: 30 to copy, and 3000 bytes as the
    // larger of the needs 3000 and 2500.
    const auto facts = *model->agentFacts(AgentTask::escalate);
    QCOMPARE(facts.cameraName, std::string("Sony A7 IV"));
    QCOMPARE(facts.cameraMake, std::string("Sony"));
    QCOMPARE(facts.media, std::int64_t(40));
    QCOMPARE(facts.wouldCopy, std::int64_t(30));
    QCOMPARE(facts.bytes, std::int64_t(3000));  // the most one copy needs
    QVERIFY(!facts.verdict);
    QVERIFY(!facts.drift);  // a pending fill shows only after the run
    QCOMPARE(facts.undated, (std::vector<std::string>{"DCIM/a.jpg", "DCIM/b.jpg"}));
    QCOMPARE(facts.copies.size(), 2u);
    QVERIFY(facts.copies[0].pluggedIn && facts.copies[1].pluggedIn);
    QVERIFY(!facts.remembered);
    // Before the carry only the undated files escalate.
    QCOMPARE(model->escalation()->kind, Escalation::Kind::undatedFiles);

    // A fallback date answers the question: no more undated files.
    model->set(F::fallbackDate, &RunState::fallbackDate, std::optional<Date>{Date{1e9}});
    QVERIFY(model->agentFacts(AgentTask::plan)->undated.empty());
    QVERIFY(!model->escalation());
  }

  // With nothing to copy, the bytes are no longer the largest need of one copy (3000) but the
  // report's total (4000).
  void nothingNewUsesTheReportsBytes() {
    planned(Stage::plan);
    PlanReport report = planReport();
    report.wouldCopy = 0;
    model->set(F::report, &RunState::report, std::optional<PlanReport>{report});
    QCOMPARE(model->agentFacts(AgentTask::plan)->bytes, std::int64_t(4000));
  }

  void handBackFactsCarryTheRun() {
    planned(Stage::plan);
    RunSummary summary = summaryOf(RunVerdict::partial(1, 2), {1});
    // Copy 2's folder still exists on disk; being listed as lost is what makes the facts call it
    // unplugged.
    summary.lostCopies = {2};
    finished(summary);
    model->set(F::parityFill, &RunState::parityFill,
               std::optional<ParityFill>{ParityFill{{1, "A", "/a"}, {2, "B", "/b"}, 12, 100}});
    const auto facts = *model->agentFacts(AgentTask::handBack);
    QCOMPARE(facts.wouldCopy, std::int64_t(30));
    QCOMPARE(facts.bytes, std::int64_t(3000));  // bytes copied
    QCOMPARE(facts.verdict, std::optional<RunVerdict>(RunVerdict::partial(1, 2)));
    QVERIFY(facts.copies[0].pluggedIn);
    QVERIFY(!facts.copies[1].pluggedIn);  // lost during the run
    // The drift takes the two copy numbers and the 12 from the fill; the labels, the paths and the
    // 100 stay out.
    QCOMPARE(facts.drift, (std::optional<AgentFacts::Drift>{{1, 2, 12}}));
    // Once there is a summary, escalate and hand back work from equal facts, unlike before the
    // run.
    QCOMPARE(model->agentFacts(AgentTask::escalate), std::optional<AgentFacts>(facts));

    // With nothing copied, the bytes switch to the run's total of 4000, although bytesCopied still
    // says 3000.
    summary.copied = 0;
    model->set(F::summary, &RunState::summary, std::optional<RunSummary>{summary});
    QCOMPARE(model->agentFacts(AgentTask::handBack)->bytes, std::int64_t(4000));
  }

  // A run that is not clear and copied fewer than the plan's 30 new clips hands the assistant the
  // plan's count, and the rules' receipt says what did not come.
  void aShortRunSaysWhatDidNotCome_data() {
    // Each row runs the test below once. The verdict text is a key into that test's map, so a new
    // word here needs an entry there, or at() throws.
    QTest::addColumn<QString>("verdict");  // lost, partial, changed or clear
    QTest::addColumn<int>("copied");
    QTest::addColumn<int>("planned");  // 0: none in the facts
    QTest::addColumn<QString>("receipt");
    // The size is left out of the receipt when nothing was copied. In the other rows it is the
    // summary's bytesCopied, 3000, shown as 3.0 KB whether 12 or 30 clips came.
    QTest::newRow("drive pulled before the first")
        << "lost" << 0 << 30 << "Carried 0 of 30 clips. 10 already safe.";
    QTest::newRow("drive pulled part way")
        << "lost" << 12 << 30 << "Carried 12 of 30 clips, 3.0 KB. 10 already safe.";
    QTest::newRow("one copy of two")
        << "partial" << 12 << 30
        << "Carried 12 of 30 clips, 3.0 KB. 10 already safe. Checked on 1 drive.";
    QTest::newRow("everything came, the card changed")
        << "changed" << 30 << 0 << "Carried 30 clips, 3.0 KB. 10 already safe.";
    QTest::newRow("clear") << "clear" << 30 << 0
                           << "Carried 30 clips, 3.0 KB. 10 already safe. Checked on 2 drives.";
  }
  void aShortRunSaysWhatDidNotCome() {
    QFETCH(QString, verdict);
    QFETCH(int, copied);
    QFETCH(int, planned);
    QFETCH(QString, receipt);
    const std::map<QString, RunVerdict> verdicts = {
        {"lost", RunVerdict::notSafe(NotSafeReason::driveLost({1}))},
        {"partial", RunVerdict::partial(1, 2)},
        {"changed", RunVerdict::notSafe(NotSafeReason::cardChanged())},
        {"clear", RunVerdict::clearCard(2)}};
    // The fetched column is also called planned and hides the method, hence the this->.
    this->planned(Stage::plan);
    RunSummary summary = summaryOf(verdicts.at(verdict), {1});
    // Only the clip count is changed, so a row with 12 copied is short of the plan's 30 while the
    // 10 already present stay as they were.
    summary.copied = copied;
    finished(summary);
    const auto facts = *model->agentFacts(AgentTask::handBack);
    // After the run, wouldCopy carries what was really copied; the plan's 30 travels separately in
    // planned, and only when the run fell short.
    QCOMPARE(facts.wouldCopy, std::int64_t(copied));
    QCOMPARE(facts.planned, planned ? std::optional<std::int64_t>(planned) : std::nullopt);
    model->askAdvice(AgentTask::handBack);
    background.runAll();
    QVERIFY(model->state().handBackAdvice);
    QCOMPARE(QString::fromStdString(
                 model->state().handBackAdvice->output.receiptSummary.value_or("(none)")),
             receipt);
  }

  void cleanStreakOnlyWhileAutopilotIsOffered() {
    planned(Stage::plan);
    RunHistory history;
    // Three clear runs filed under the same key the fixture's camera gives, "sony:1234"; a
    // different key would not count towards this camera's streak.
    for (int i = 0; i < 3; ++i) {
      RunRecord run;
      run.jobId = std::to_string(i);
      run.verdict = RunVerdict::clearCard(1);
      run.cameraID = "sony:1234";
      history.runs.push_back(run);
    }
    store->setHistory(history);
    finished(summaryOf(RunVerdict::clearCard(2), {1, 2}));
    // The three clear runs are in the store already, yet the streak reads 0 until autopilot is
    // offered. The same question then gives 3.
    QCOMPARE(model->agentFacts(AgentTask::handBack)->cleanStreak, std::int64_t(0));
    model->set(F::autopilotOffered, &RunState::autopilotOffered, true);
    QCOMPARE(model->agentFacts(AgentTask::handBack)->cleanStreak, std::int64_t(3));
  }

  void escalationAfterTheRunAndItsLine() {
    planned(Stage::plan);
    finished(summaryOf(RunVerdict::clearCard(2), {1, 2}));
    QVERIFY(!model->escalation());  // a clear run with nothing else
    QVERIFY(!model->escalationLine());

    // The loss is told twice, as the verdict's reason and as the list of lost copies, both naming
    // copy 2.
    RunSummary lost = summaryOf(RunVerdict::notSafe(NotSafeReason::driveLost({2})), {1});
    lost.lostCopies = {2};
    model->set(F::summary, &RunState::summary, std::optional<RunSummary>{lost});
    QCOMPARE(model->escalation()->kind, Escalation::Kind::driveLost);
    QVERIFY(model->escalationLine());  // the desk's own words

    // Until advice is stored the line has a wording of its own; an explanation in the advice then
    // takes its place.
    AgentAdvice advice;
    advice.output.explanation = "Drive B went away mid-run.";
    model->set(F::escalationAdvice, &RunState::escalationAdvice,
               std::optional<AgentAdvice>{advice});
    QCOMPARE(model->escalationLine(), std::optional<std::string>("Drive B went away mid-run."));
  }

  void handBackNotesKeepWhatStillApplies() {
    planned(Stage::plan);
    finished(summaryOf(RunVerdict::partial(1, 2), {1}));
    AgentAdvice advice;
    // The advice itself is never changed below. handBackNotes() filters it on each reading against
    // the current state, so the same four suggestions give three notes, then one, then none.
    advice.output.suggestions = {
        suggestion(AgentTool::retryFailed), suggestion(AgentTool::fillCopy),
        suggestion(AgentTool::showInFinder), suggestion(AgentTool::checkGap)};
    model->set(F::handBackAdvice, &RunState::handBackAdvice, std::optional<AgentAdvice>{advice});
    model->set(F::parityFill, &RunState::parityFill,
               std::optional<ParityFill>{ParityFill{{1, "A", "/a"}, {2, "B", "/b"}, 1, 1}});
    auto tools = [&] {
      std::vector<AgentTool> list;
      for (const auto& s : model->handBackNotes()) list.push_back(s.tool);
      return list;
    };
    QCOMPARE(tools(), (std::vector<AgentTool>{AgentTool::fillCopy, AgentTool::showInFinder,
                                              AgentTool::checkGap}));
    // With copy 2 catching up and the drives ejected, neither filling a copy nor checking the gap
    // is offered any more; showing the files still is.
    model->set(F::catchingUp, &RunState::catchingUp, std::optional<int>{2});
    model->set(F::ejected, &RunState::ejected, true);
    QCOMPARE(tools(), std::vector<AgentTool>{AgentTool::showInFinder});
    // Leaving the done stage empties the notes even though the advice is still stored.
    model->setStage(Stage::plan);
    QVERIFY(model->handBackNotes().empty());
  }

  // --- Advice ---

  void sameFactsTwiceStartOneTask() {
    // The second request finds the same facts already asked about and queues nothing, so the brain
    // is called once. The advice moves from the rules' words to the model's only when the queued
    // work runs.
    useBrain(std::make_shared<ScriptedBrain>());
    planned(Stage::plan);
    model->askAdvice(AgentTask::plan);
    model->askAdvice(AgentTask::plan);
    QCOMPARE(background.waiting(), 1u);
    // The rules' words are there before the model has said anything.
    QVERIFY(model->state().planAdvice);
    QCOMPARE(model->state().planAdvice->source, agent::AdviceSource::rules);
    background.runAll();
    QCOMPARE(brain->advised.load(), 1);
    QCOMPARE(model->state().planAdvice->source, agent::AdviceSource::model);
    QCOMPARE(model->state().planAdvice->output.whyLine,
             std::optional<std::string>("Ready when you are."));
  }

  // With nothing to escalate, the request leaves no trace: the facts are not recorded as asked, no
  // advice is stored and the brain gets no work.
  void escalateWithoutARulesTipChangesNothing() {
    useBrain(std::make_shared<ScriptedBrain>());
    planned(Stage::plan);
    model->askAdvice(AgentTask::escalate);
    QVERIFY(model->state().askedFacts.empty());
    QVERIFY(!model->state().escalationAdvice);
    QCOMPARE(background.waiting(), 0u);
  }

  void factsChangedWhileTheModelThinksKeepOnlyTheNewerWords() {
    // This local brain hides the fixture's member of the same name. Its words depend on the facts
    // handed to it, so the result shows which of the two requests was kept.
    auto brain = std::make_shared<ScriptedBrain>();
    brain->onAdvise = [](const agent::AgentFacts& facts, AgentTask) {
      agent::AgentOutput output;
      output.whyLine = facts.cameraName == "Alpha" ? "Alpha is ready." : "Sony is ready.";
      return output;
    };
    useBrain(brain);
    planned(Stage::plan);
    model->askAdvice(AgentTask::plan);
    // The new name makes the facts differ, so the second request is not taken for a repeat. Both
    // jobs stay queued, and the answer to the older one must not overwrite the newer.
    model->set(F::cameraName, &RunState::cameraName, std::string("Alpha"));
    model->askAdvice(AgentTask::plan);
    QCOMPARE(background.waiting(), 2u);
    background.runAll();
    QCOMPARE(model->state().planAdvice->output.whyLine,
             std::optional<std::string>("Alpha is ready."));
    // The older answer came back first and was dropped.
    background.runAll();
  }

  void aRejectionGivesTheRulesWithReasonsAndOneLogLine() {
    auto brain = std::make_shared<ScriptedBrain>();
    brain->onAdvise = [](const agent::AgentFacts&, AgentTask) -> agent::AgentOutput {
      // Stands for a model that cannot be reached. The advice then keeps the rules as its source,
      // and its rejected list says why the model's words are missing.
      throw agent::BrainError(agent::BrainError::Code::unavailable);
    };
    useBrain(brain);
    planned(Stage::plan);
    trace->setOn(true);
    LogCatcher log;
    model->askAdvice(AgentTask::plan);
    background.runAll();
    const auto& advice = *model->state().planAdvice;
    QCOMPARE(advice.source, agent::AdviceSource::rules);
    QVERIFY(!advice.rejected.empty());
    const auto& last = trace->moments().back();
    QVERIFY2(last.text.starts_with("Guard threw the model's words out: "), last.text.c_str());
    // An answer turned down logs the same way; the log's own "Vessik: " is the only prefix.
    model->ask("where do the clips go?");
    background.runAll();
    QVERIFY(model->state().answer);
    // Keeps what stands before the first ": " of each log line. A doubled prefix would turn the
    // subject into "Vessik" and fail the comparison, and a second line for the same failure would
    // make the list too long.
    QStringList subjects;
    for (const auto& line : log.lines)
      subjects << QString::fromStdString(line.substr(0, line.find(": ")));
    QCOMPARE(subjects, (QStringList{"agent (plan)", "agent (answer)"}));
  }

  void afterTheStampAndForAPhoneOnlyRulesSpeak() {
    useBrain(std::make_shared<ScriptedBrain>());
    planned(Stage::plan);
    finished(summaryOf(RunVerdict::clearCard(2), {1, 2}));
    trace->setOn(true);
    // Attached after the run is finished, so it counts only what askAdvice() and its queued work
    // tell.
    QSignalSpy fields(model.get(), &RunModel::fieldChanged);
    model->askAdvice(AgentTask::handBack);
    background.runAll();
    QCOMPARE(brain->advised.load(), 0);
    QCOMPARE(model->state().handBackAdvice->source, agent::AdviceSource::rules);
    // Other fields may change during the request as well, so only signals for the hand back advice
    // are counted.
    int handBackSignals = 0;
    for (const auto& args : fields)
      if (args.at(0).value<RunModel::Field>() == F::handBackAdvice) ++handBackSignals;
    QCOMPARE(handBackSignals, 1);  // stored twice, told once
    QCOMPARE(trace->moments().back().text,
             std::string("After the stamp, rules write the receipt: it says exactly what the "
                         "engine did."));

    // A new model without a summary, but with the same brain, so a count still at 0 afterwards
    // covers both the clear run and the phone.
    planned(Stage::plan);
    model->set(F::phoneName, &RunState::phoneName, std::optional<std::string>{"Ann's iPhone"});
    model->askAdvice(AgentTask::plan);
    background.runAll();
    QCOMPARE(brain->advised.load(), 0);
  }

  void aCameraNameEditedMeanwhileDropsTheSuggestion() {
    auto brain = std::make_shared<ScriptedBrain>();
    brain->onCameraName = [] { return "Sony A7 Mark IV"; };
    useBrain(brain);
    planned(Stage::plan);
    model->set(F::cameraName, &RunState::cameraName, std::string("Camera"));
    // The request is made under the name "Camera". The user renames it before the work runs, so
    // the suggestion is no longer wanted. In the second round the name stays put and the
    // suggestion is kept.
    model->askCameraName();
    model->set(F::cameraName, &RunState::cameraName, std::string("My Sony"));
    background.runAll();
    QVERIFY(!model->state().cameraNameSuggestion);

    model->askCameraName();
    background.runAll();
    QCOMPARE(model->state().cameraNameSuggestion, std::optional<std::string>("Sony A7 Mark IV"));
  }

  void twoQuickQuestionsGiveOneAnswer() {
    auto brain = std::make_shared<ScriptedBrain>();
    brain->onAnswer = [](const std::string& question) { return "About " + question + "."; };
    useBrain(brain);
    planned(Stage::plan);
    // The question is stored trimmed, at once, before any answer exists. The second question
    // replaces it, and once all the work has run the model is no longer answering.
    model->ask("  first?  ");
    QCOMPARE(model->state().asked, std::optional<std::string>("first?"));
    QVERIFY(model->state().answering);
    model->ask("second?");
    background.runAll();
    QCOMPARE(model->state().asked, std::optional<std::string>("second?"));
    QVERIFY(!model->state().answering);
    QVERIFY(model->state().answer);
    model->ask("   ");  // nothing left: nothing asked
    QCOMPARE(model->state().asked, std::optional<std::string>("second?"));
  }

  // clearAnswer() cannot take back work already queued, so the late answer has to be dropped on
  // arrival and must not bring back the question or the answering state.
  void anAnswerAfterClearIsDropped() {
    planned(Stage::plan);
    model->ask("where do the clips go?");
    model->clearAnswer();
    background.runAll();
    QVERIFY(!model->state().answer);
    QVERIFY(!model->state().asked);
    QVERIFY(!model->state().answering);
  }

  // --- What the window reads as files are placed ---

  // The plan column's folder and the copy lines' count come from the model, each told only when it
  // changes: nothing the carry's window reads per placed file grows with the files placed.
  void thePlanFolderFollowsThePlacedFilesAndThePlan() {
    makeModel();
    QSignalSpy folderTold(model.get(), &RunModel::planFolderChanged);
    QCOMPARE(model->planFolderValue(), QString());
    QVERIFY(model->reportMediaValue().isNull());
    PlanReport report = planReport();
    // Until a file is placed, the folder comes from the plan: 2024/06, which is listed first and
    // also holds more files than 2024/07.
    report.landing = {FolderLanding{"2024/06", 3, {}}, FolderLanding{"2024/07", 1, {}}};
    model->set(F::report, &RunState::report, std::optional<PlanReport>{report});
    QCOMPARE(model->planFolderValue(), QString("2024/06"));
    QCOMPARE(model->reportMediaValue().toInt(), 40);
    // A file really placed wins over the plan's forecast, so the folder moves from 2024/06 to
    // 2024/05.
    model->appendNewFile(1, "2024/05/b.jpg");
    QCOMPARE(model->planFolderValue(), QString("2024/05"));
    // Neither file moves the folder. 2024/07 sorts after 2024/05, and "0", which would sort before
    // it, is in copy 2, while the folder shown is copy 1's.
    model->appendNewFile(1, "2024/07/c.jpg");
    model->appendNewFile(2, "0/d.jpg");
    QCOMPARE(model->planFolderValue(), QString("2024/05"));
    // A file at the top of the copy shows as "/", because an empty string already means that there
    // is no folder to show.
    model->appendNewFile(1, "e.jpg");
    QCOMPARE(model->planFolderValue(), QString("/"));
    // With the placed files gone the value falls back to the plan's folder, which counts as a
    // change and is told again.
    model->set(F::newFiles, &RunState::newFiles, std::map<int, FileList>{});
    QCOMPARE(model->planFolderValue(), QString("2024/06"));
    QCOMPARE(folderTold.count(), 4);  // 2024/06, 2024/05, "/", 2024/06
  }

  // --- Library notes ---

  // The job shares the run's lists rather than copying their paths on the GUI thread; the
  // describer still gets each verified copy's new then kept files, without a leading "/".
  void notesForTheVerifiedCopiesOnly() {
    planned(Stage::plan);
    // Copy 1 has a new file too but is not verified, so it must not appear in the job.
    model->appendNewFile(1, "2024/a.jpg");
    model->appendNewFile(2, "/2024/a.jpg");
    model->appendKeptFile(2, "2024/b.jpg");
    std::filesystem::create_directories(folders->path("copy2"));
    finished(summaryOf(RunVerdict::partial(1, 2), {2}));
    model->startLibraryNotes();
    const auto job = model->state().notesJob;
    QVERIFY(job);
    QCOMPARE(job->copies.size(), 1u);
    QCOMPARE(job->copies[0].label, std::string("B"));
    QCOMPARE(job->copies[0].root, folders->path("copy2"));
    // The job carries no path strings of its own, only the run's shared lists, new before kept.
    // The plain paths are worked out when the job runs, and by then "/2024/a.jpg" has lost its
    // slash.
    QVERIFY(job->copies[0].paths.empty());
    QVERIFY(job->copies[0].runFiles == (std::vector{model->state().newFiles.at(2).shared(),
                                                    model->state().keptFiles.at(2).shared()}));
    // A file told after the job was made stays out of it.
    model->appendNewFile(2, "2024/late.jpg");
    background.runAll();
    QCOMPARE(describer->requests.size(), 1u);
    QCOMPARE(describer->requests[0].paths, (std::vector<std::string>{"2024/a.jpg", "2024/b.jpg"}));
  }

  void aRenamedCameraGivesOneNamePair() {
    planned(Stage::plan);
    // The pair maps the camera's own display name to the name the user gave it. When both are
    // equal there is nothing to translate and the map is empty.
    QCOMPARE(model->notesCameraNames(sonyCamera()),
             (std::map<std::string, std::string>{{sonyCamera().displayName(), "Sony A7 IV"}}));
    model->set(F::cameraName, &RunState::cameraName, sonyCamera().displayName());
    QVERIFY(model->notesCameraNames(sonyCamera()).empty());
  }

  void notesStartOnceAfterARun() {
    planned(Stage::plan);
    model->startLibraryNotes();
    QVERIFY(!model->state().notesJob);  // not done yet
    model->appendNewFile(1, "2024/a.jpg");
    std::ofstream(folders->path("copy1") / "a.jpg") << "x";
    finished(summaryOf(RunVerdict::clearCard(1), {1}));
    model->startLibraryNotes();
    const auto first = model->state().notesJob;
    QVERIFY(first);
    QCOMPARE(model->notesState().kind, NotesState::Kind::working);
    // While the first job is working, another start keeps that job and adds none to the worker.
    // Once it is done, a start makes a new one.
    model->startLibraryNotes();
    QCOMPARE(model->state().notesJob, first);
    QCOMPARE(notes->jobs().size(), 1u);
    background.runAll();
    QCOMPARE(model->notesState().kind, NotesState::Kind::done);
    model->startLibraryNotes();
    QVERIFY(model->state().notesJob != first);
    background.runAll();
  }

  // With no verified copy the state is failed from the start, with its message, and the worker
  // never receives a job.
  void nothingToDescribeIsBornFailed() {
    planned(Stage::plan);
    finished(summaryOf(RunVerdict::notSafe(NotSafeReason::nothingVerified()), {}));
    model->startLibraryNotes();
    QCOMPARE(model->notesState(), NotesState::failed("There's nothing here to describe."));
    QVERIFY(notes->jobs().empty());
  }

  // --- Review ---

  void reviewOfTheFirstVerifiedCopyWithTheCardFirst() {
    fakes->review->empty = {
        {"/card/DCIM/E.JPG", ReviewFlag::Reason::empty, "on the card, not copied"}};
    fakes->review->flags = {{"/copy2/b.jpg", ReviewFlag::Reason::blurry, "sharpness 3"}};
    planned(Stage::plan);
    model->appendNewFile(1, "2024/a.jpg");
    // The "./" is there to be tidied away: the review is handed 2024/b.jpg, without the detour.
    model->appendNewFile(2, "2024/./b.jpg");
    model->appendNewFile(2, "2024/c.jpg");
    trace->setOn(true);
    finished(summaryOf(RunVerdict::partial(1, 2), {2}));
    model->reviewNewFiles(*model->state().summary);
    QVERIFY(model->state().reviewing);
    // Known before any check has run. Only copy 2 is verified, so its two files count and copy 1's
    // a.jpg does not.
    QCOMPARE(model->state().reviewChecked, 2);
    background.runAll();
    QCOMPARE(fakes->review->checked.at(0),
             (std::vector<std::filesystem::path>{folders->path("copy2") / "2024/b.jpg",
                                                 folders->path("copy2") / "2024/c.jpg"}));
    QCOMPARE(fakes->review->cards.size(), 1u);
    QCOMPARE(model->state().reviewFlags.size(), 2u);
    // The card's empty file comes ahead of the blurry one found in the copy.
    QCOMPARE(model->state().reviewFlags[0].reason, ReviewFlag::Reason::empty);
    QVERIFY(!model->state().reviewing);
    QCOMPARE(trace->moments().back().text,
             std::string("Code flagged 2 files for you to look at. Nothing is moved or deleted."));
  }

  // No new files gives a count of 0, yet the review still starts, because the card's own empty
  // files are worth listing.
  void aCardWithNothingNewStillListsItsEmptyFiles() {
    planned(Stage::plan);
    trace->setOn(true);
    finished(summaryOf(RunVerdict::clearCard(2), {1, 2}));
    model->reviewNewFiles(*model->state().summary);
    QCOMPARE(model->state().reviewChecked, 0);
    background.runAll();
    QCOMPARE(fakes->review->cards.size(), 1u);
    QCOMPARE(trace->moments().back().text,
             std::string("Code found nothing worth a second look in 0 new files."));
  }

  void aPhoneRunSkipsTheCardAndNothingNewStartsNothing() {
    planned(Stage::plan);
    model->set(F::phoneName, &RunState::phoneName, std::optional<std::string>{"Ann's iPhone"});
    finished(summaryOf(RunVerdict::clearCard(1), {1}));
    // A phone has no card to look through, so without new files there is no work to queue. With
    // one new file the review runs, but still without the card.
    model->reviewNewFiles(*model->state().summary);
    QVERIFY(!model->state().reviewing);
    QCOMPARE(background.waiting(), 0u);
    model->appendNewFile(1, "a.heic");
    model->reviewNewFiles(*model->state().summary);
    background.runAll();
    QVERIFY(fakes->review->cards.empty());
    QCOMPARE(fakes->review->checked.at(0).size(), 1u);
  }

  void aCancelledReviewKeepsNothing() {
    fakes->review->flags = {{"/x.jpg", ReviewFlag::Reason::black, "brightness 0.01"}};
    planned(Stage::plan);
    model->appendNewFile(1, "x.jpg");
    finished(summaryOf(RunVerdict::clearCard(1), {1}));
    model->reviewNewFiles(*model->state().summary);
    // The work is already queued and will still report its black frame; cancelling means that this
    // result is thrown away when it arrives.
    model->cancelReview();
    background.runAll();
    QVERIFY(model->state().reviewFlags.empty());
    QVERIFY(!model->state().reviewing);
  }

  void theListIsSavedOrTheToastSaysItWasNot() {
    fakes->review->flags = {{"/x.jpg", ReviewFlag::Reason::black, "brightness 0.01"}};
    planned(Stage::plan);
    model->appendNewFile(1, "x.jpg");
    finished(summaryOf(RunVerdict::clearCard(1), {1}));
    model->reviewNewFiles(*model->state().summary);
    background.runAll();

    QSignalSpy asked(model.get(), &RunModel::reviewListSaveAsked);
    // Exporting only asks for a place to save, with a suggested file name. Writing happens in
    // saveReviewList(), once a path has been chosen.
    model->exportReviewList();
    QCOMPARE(asked.count(), 1);
    QVERIFY(asked.at(0).at(0).toString().startsWith("Worth a look - Sony A7 IV - "));
    const auto saved = folders->path("list.txt");
    QVERIFY(model->saveReviewList(QString::fromStdString(saved.string())));
    QCOMPARE(fileText(saved), model->reviewListText());

    // A folder that cannot take the file: the toast, and the flags stay.
    std::ofstream(folders->path("blocked")) << "a file, not a folder";
    // A plain file stands where the folder should be, so the write fails whatever rights the test
    // runs with.
    model->exportReviewList();
    QVERIFY(!model->saveReviewList(
        QString::fromStdString((folders->path("blocked") / "list.txt").string())));
    QCOMPARE(model->state().toast,
             std::optional<std::string>("I couldn't save the list. Try another folder."));
    QCOMPARE(model->state().reviewFlags.size(), 1u);
  }

  // --- File manager views and offers ---

  void filedFoldersOfTheFirstCopyTopFolderFirst() {
    planned(Stage::plan);
    // Kept files count as filed just as new ones do. Copy 2's new file below must not add a third
    // row.
    for (int i = 0; i < 12; ++i) model->appendKeptFile(1, "2024/05/" + std::to_string(i) + ".jpg");
    model->appendKeptFile(1, "top.jpg");
    model->appendNewFile(2, "2024/06/new.jpg");
    // From here on this list hides the fixture's folders member.
    const auto folders = model->filedFolders();
    QCOMPARE(folders.size(), 2u);
    QCOMPARE(folders[0], (FiledFolder{"", 1, 0}));
    QCOMPARE(folders[1], (FiledFolder{"2024/05", 12, 0}));
    model->openCopyFolder();
    QCOMPARE(fakes->desktop->revealed.size(), 1u);
    // Of copy 1's 13 files, the 12 in 2024/05 are revealed and the single one at the top is not.
    QCOMPARE(fakes->desktop->revealed[0].size(), 12u);
  }

  void revealSelectsTheLast200NewBeforeKept() {
    planned(Stage::plan);
    for (int i = 0; i < 300; ++i) model->appendNewFile(1, "d/n" + std::to_string(i) + ".jpg");
    for (int i = 0; i < 50; ++i) model->appendKeptFile(1, "d/k" + std::to_string(i) + ".jpg");
    model->revealFolder("d");
    const auto& items = fakes->desktop->revealed.at(0);
    // New and kept files make one list of 350, and the last 200 begin at index 150: n150 to n299,
    // followed by k0 to k49.
    QCOMPARE(items.size(), 200u);
    QCOMPARE(items.front(), folders->path("copy1") / "d/n150.jpg");
    QCOMPARE(items.back(), folders->path("copy1") / "d/k49.jpg");
    // No file of the run lies in this folder, so there is nothing to select and the folder itself
    // is opened.
    model->revealFolder("elsewhere");
    QCOMPARE(fakes->desktop->opened,
             std::vector<std::filesystem::path>{folders->path("copy1") / "elsewhere"});
  }

  // The window reads paths as text; what it asks to show keeps the bytes the drive holds.
  void theWindowsRevealsKeepTheDrivesBytes() {
    planned(Stage::plan);
    // A lone byte E9 is not valid UTF-8, so as text it becomes the replacement character and
    // cannot be turned back by conversion alone.
    const std::string odd = "2024/caf\xe9";
    model->appendNewFile(1, odd + "/a.jpg");
    const QVariantList rows = model->filedFoldersValue();
    QCOMPARE(rows.size(), 1);
    const QString shown = rows[0].toMap().value("folder").toString();
    QCOMPARE(shown, QString::fromUtf8("2024/caf\uFFFD"));
    // The window hands back the text it was shown. The model has to match it to the folder it
    // listed, so that the path revealed still holds the original byte.
    model->revealFolder(shown);
    QCOMPARE(fakes->desktop->revealed.at(0),
             std::vector<std::filesystem::path>{folders->path("copy1") / (odd + "/a.jpg")});

    const std::string flagged = "/media/me/Blue/\xff.MP4";
    model->set(F::reviewFlags, &RunState::reviewFlags,
               std::vector<ReviewFlag>{{flagged, ReviewFlag::Reason::black, "brightness 0"}});
    const QString path = model->reviewFlagsValue()[0].toMap().value("path").toString();
    // The same rule for a flagged file: the shown text leads back to the path stored in the flag.
    model->revealFile(path);
    QCOMPARE(fakes->desktop->revealed.at(1), std::vector<std::filesystem::path>{flagged});
  }

  void openingACopyWithNoFilesOpensItsFolder() {
    planned(Stage::plan);
    model->openCopyFolder();
    QCOMPARE(fakes->desktop->opened, std::vector<std::filesystem::path>{folders->path("copy1")});
  }

  void decliningAutopilotCountsPerCamera() {
    planned(Stage::plan);
    model->declineAutopilot();  // not offered: nothing
    QVERIFY(store->history().autopilotDeclines.empty());
    for (int i = 0; i < 2; ++i) {
      // Declining withdraws the offer, so it has to be set again for each round. The call before
      // the loop had no offer to decline, which is why the count ends at 2 and not 3.
      model->set(F::autopilotOffered, &RunState::autopilotOffered, true);
      model->declineAutopilot();
      QVERIFY(!model->state().autopilotOffered);
    }
    QCOMPARE(store->history().autopilotDeclines, (std::map<std::string, int>{{"sony:1234", 2}}));
  }

  void theSecondCopyNudgeStopsForGood() {
    planned(Stage::plan);
    model->set(F::secondCopySuggested, &RunState::secondCopySuggested, true);
    // Clears the suggestion in this run and also writes the refusal to the stored history, so that
    // it lasts beyond this model.
    model->stopSecondCopyNudge();
    QVERIFY(!model->state().secondCopySuggested);
    QVERIFY(store->history().secondCopyNudgeOff);
  }

  void renamingNamesTheCameraAndSaysSo() {
    planned(Stage::plan);
    // With remembering off, the new name still applies to the run and the toast still appears, but
    // no camera is written to the history.
    model->setRemember(false);
    model->renameCamera("Studio cam");
    QCOMPARE(model->state().cameraName, std::string("Studio cam"));
    QVERIFY(model->state().cameraNameAnswered);
    QCOMPARE(model->state().toast,
             std::optional<std::string>("I'll call it Studio cam from now on."));
    QVERIFY(store->history().cameras.empty());  // remember off: this run only
  }

  void theMeetCardOfferGoesWithoutAToast() {
    planned(Stage::plan);
    model->set(F::shareVessikOffered, &RunState::shareVessikOffered, true);
    model->saveMeetCard();
    QVERIFY(!model->state().shareVessikOffered);
    QVERIFY(!model->state().toast);
  }
};

// The test class with Q_OBJECT lives in a .cpp file, so its generated moc code has to be included
// below the class; without it the program does not link.
VESSIK_APP_TEST_MAIN(AfterRunTest)
#include "after_run_test.moc"
