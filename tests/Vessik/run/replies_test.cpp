// Answers to the plan's question cards: options chosen, typed replies read, found places renamed.
#include "Vessik/foundation/demo_trace.hpp"
#include "Vessik/foundation/run_store.hpp"
#include "Vessik/run/run_model.hpp"
#include "app_test.hpp"
#include "fake_services.hpp"

using namespace vessik;
using namespace vessik::app;
using agent::ReplyReading;

// Tests how the plan's question card is answered, by typed reply, by chosen option or by renaming
// a place. sendReply() adds the user's line to the chat and hands a request to the reply reader,
// which here only stores it with its callback in pending. The test later calls read() to bring the
// reading back, at a moment and in an order it chooses, so late and stale readings can be staged.
// The model then acts on the card, speaks in the chat or drops the reading, and chat() shows the
// outcome as text.
class RepliesTest : public QObject {
  Q_OBJECT

  std::unique_ptr<test::TestFolders> folders;
  std::unique_ptr<ManualClock> clock;
  std::unique_ptr<RunStore> store;
  std::shared_ptr<test::FakeJobs> jobs;
  std::unique_ptr<RunModel> model;
  // Replies handed to the reader, with the call that brings their reading back.
  std::vector<std::pair<RunModel::ReplyRequest, std::function<void(ReplyReading)>>> pending;

  /// A card in the plan stage with one copy and a clock question open (three options).
  void makeClockCard() {
    // The test object is shared by all the tests, and read() counts replies from 0 within each
    // one.
    pending.clear();
    folders = std::make_unique<test::TestFolders>();
    clock = std::make_unique<ManualClock>();
    store = RunStore::load(folders->path("runs.json"));
    jobs = std::make_shared<test::FakeJobs>();
    RunModel::Services services;
    services.clock = clock.get();
    services.store = store.get();
    services.jobs = jobs;
    model = std::make_unique<RunModel>(services);
    // Nothing is answered here: the callback is kept, so the model goes on reading until the test
    // calls read().
    model->setReplyReader([this](RunModel::ReplyRequest request, auto done) {
      pending.emplace_back(std::move(request), std::move(done));
    });
    MountedVolume card;
    card.url = "/media/card";
    model->set(RunModel::Field::card, &RunState::card, std::optional<MountedVolume>{card});
    model->set(RunModel::Field::targets, &RunState::targets,
               std::vector<CopyTarget>{{"Red", "/media/red"}});
    PlanReport report;
    report.media = 3;
    report.wouldCopy = 3;
    ClockConflict conflict;
    conflict.files = {"DCIM/A.MP4"};
    // This is January 1, 2016 in UTC and gives the option "Keep Jan 1, 2016". The batch around it
    // dates from August 2024, which gives "Put it with August 2024".
    conflict.date = Date{1'451'606'400.0};
    conflict.batchFolder = "2024/2024-08-August";
    conflict.batchDate = Date{1'723'716'000.0};
    report.clockConflict = conflict;
    model->set(RunModel::Field::report, &RunState::report, std::optional<PlanReport>{report});
    model->setStage(Stage::plan);
  }
  // Flattens the chat to "role: text" lines, so a test can compare speaker, wording and order in
  // one step.
  std::vector<std::string> chat() const {
    std::vector<std::string> lines;
    for (const PlanChatLine& line : model->state().planChat) {
      const char* role = line.role == PlanChatLine::Role::user   ? "user: "
                         : line.role == PlanChatLine::Role::done ? "done: "
                                                                 : "vessik: ";
      lines.push_back(role + line.text);
    }
    return lines;
  }
  // Replies are numbered from 0 in the order sent and stay in the list after they are read. at()
  // throws for a reply the reader never got.
  void read(std::size_t which, ReplyReading reading) { pending.at(which).second(reading); }

 private Q_SLOTS:
  void blankRepliesAndCardsWithoutOptionsDoNothing() {
    makeClockCard();
    model->sendReply(" \n\t ");
    QVERIFY(model->state().planChat.empty());
    // With no drive chosen and the clock question settled, the card only asks for a drive. A reply
    // to it is neither read nor added to the chat.
    model->set(RunModel::Field::targets, &RunState::targets, std::vector<CopyTarget>{});
    model->set(RunModel::Field::keepsClockDates, &RunState::keepsClockDates, true);
    model->sendReply("go");  // "Pick a drive in TO." has no option
    QVERIFY(model->state().planChat.empty());
    QVERIFY(pending.empty());
  }

  void aReplyIsReadWithTheRunsFacts() {
    makeClockCard();
    CardCamera camera;
    camera.preset = *CameraPreset::withId("sony");
    model->set(RunModel::Field::camera, &RunState::camera, std::optional<CardCamera>{camera});
    model->sendReply("the second one");
    QCOMPARE(pending.size(), 1u);
    QVERIFY(pending[0].first.facts);
    // The count comes from the report set in makeClockCard(), so the reader sees the same facts as
    // the card.
    QCOMPARE(pending[0].first.facts->wouldCopy, std::int64_t(3));
  }

  void unsurePickWaitsForYes() {
    makeClockCard();
    model->sendReply("today I guess");
    QVERIFY(model->state().readingReply);
    QCOMPARE(pending.size(), std::size_t{1});
    // The order matters: a reading picks by index, so 1 means "Use today's date" here.
    QCOMPARE(pending[0].first.options,
             (std::vector<std::string>{"Put it with August 2024", "Use today's date",
                                       "Keep Jan 1, 2016"}));
    // The false marks the pick as unsure. The model then keeps it as a suggestion and asks, and
    // nothing is chosen yet.
    read(0, ReplyReading::pick(1, false));
    QVERIFY(!model->state().readingReply);
    QCOMPARE(model->state().suggestedOption, std::optional<int>{1});
    QCOMPARE(chat().back(), std::string("vessik: Sounds like \u201cUse today's date\u201d. Say "
                                        "yes, or press Return, and I'll do that."));
    // Anything but yes goes to the reader again, the suggestion still pending.
    model->sendReply("why?");
    QCOMPARE(pending.size(), std::size_t{2});
    QCOMPARE(model->state().suggestedOption, std::optional<int>{1});
    // While a suggestion is pending, the model takes a plain yes itself: no third request reaches
    // the reader.
    model->sendReply("yes");
    QCOMPARE(pending.size(), std::size_t{2});
    QCOMPARE(chat(), (std::vector<std::string>{"user: today I guess",
                                               "vessik: Sounds like \u201cUse today's date\u201d. "
                                               "Say yes, or press Return, and I'll do that.",
                                               "user: why?", "user: yes",
                                               "done: Dates: Use today's date"}));
    QVERIFY(!model->state().suggestedOption);
  }

  void aYesNeverTakesASuggestionMadeForAnotherCard() {
    makeClockCard();
    model->sendReply("the first one maybe");
    // Option 0 of the clock card is now suggested. The same index on the go card would start the
    // carry, so a suggestion must not outlive its card.
    read(0, ReplyReading::pick(0, false));
    QCOMPARE(model->state().suggestedOption, std::optional<int>{0});
    // The clock is settled elsewhere: the go card replaces it, whose option 0 is the carry.
    model->set(RunModel::Field::keepsClockDates, &RunState::keepsClockDates, true);
    QCOMPARE(model->currentQuestionValue().toMap()["kind"].toString(), QString("go"));
    model->sendReply("yes");
    QCOMPARE(pending.size(), std::size_t{2});  // read as a reply, not taken as the carry
    QVERIFY(!model->state().suggestedOption);
    QCOMPARE(chat().back(), std::string("user: yes"));
  }

  void surePicksAndLateReadings() {
    makeClockCard();
    model->sendReply("one");
    model->sendReply("two");
    model->sendReply("three");
    // The card has options 0 to 2, so 3 matches none. The chat keeps just the three user lines.
    read(0, ReplyReading::pick(3, true));  // outside the card's options: dropped
    QCOMPARE(model->state().planChat.size(), std::size_t{3});
    // The dropped reading does not block the next: reply 1 still counts because its card is still
    // the current one. Option 2 keeps the camera's date and sets keepsClockDates.
    read(1, ReplyReading::pick(2, true));
    QCOMPARE(chat().back(), std::string("done: Dates: Keep Jan 1, 2016"));
    QVERIFY(model->state().keepsClockDates);
    // The card is now the go question: a late reading for the clock card changes nothing.
    const auto before = model->state().planChat;
    read(2, ReplyReading::unclear("Which one?"));
    QCOMPARE(model->state().planChat, before);
  }

  void answersAndUnclearReadingsSpeak() {
    makeClockCard();
    model->sendReply("what is this?");
    // The line is marked viaModel because the answer names the model as its source. The request to
    // pick a button, further down, is not marked.
    read(0, ReplyReading::answer(
                agent::AgentAnswer{"It's the camera's clock.", agent::AdviceSource::model, {}}));
    QVERIFY(model->state().planChat.back().viaModel);
    model->sendReply("hmm");
    read(1, ReplyReading::unclear("Pick one of the buttons."));
    QCOMPARE(chat().back(), std::string("vessik: Pick one of the buttons."));
    QVERIFY(!model->state().planChat.back().viaModel);
  }

  // Choosing on the clock card leaves a done line, but the carry itself does not. An index outside
  // the options is ignored without a trace in the chat.
  void theGoCardLeavesNoDoneLine() {
    makeClockCard();
    model->choose(2);  // keep the date
    QCOMPARE(chat(), (std::vector<std::string>{"done: Dates: Keep Jan 1, 2016"}));
    model->choose(0);  // the go card's carry
    QCOMPARE(model->state().planChat.size(), std::size_t{1});
    model->choose(5);  // no such option
    QCOMPARE(model->state().planChat.size(), std::size_t{1});
  }

  void theRulesReadOffTheGuiThread() {
    makeClockCard();
    // With no reader set, the built-in rules read the reply on another thread. The flag is
    // therefore still up right after sendReply() and falls once the event loop runs.
    model->setReplyReader({});
    model->sendReply("use today's date");
    QVERIFY(model->state().readingReply);
    QTRY_VERIFY_WITH_TIMEOUT(!model->state().readingReply, test::eventWaitMs);
    // The user's own line is first whatever the rules make of the reply, so only that one is
    // checked.
    QCOMPARE(model->state().planChat.front().text, std::string("use today's date"));
  }

  void theTraceShowsWhoReadsAndThatCodeChecksThePick() {
    makeClockCard();
    DemoTrace trace(false, *clock);
    trace.setOn(true);
    RunModel::Services services;
    services.clock = clock.get();
    services.trace = &trace;
    services.assistant = std::make_shared<test::FakeAssistant>();
    // The trace is a service handed over at construction, so the model from makeClockCard() is
    // replaced, and its reader, drive, report and stage are set again.
    model = std::make_unique<RunModel>(services);
    model->setReplyReader([this](RunModel::ReplyRequest request, auto done) {
      pending.emplace_back(std::move(request), std::move(done));
    });
    model->set(RunModel::Field::targets, &RunState::targets,
               std::vector<CopyTarget>{{"Red", "/media/red"}});
    // This report has no clock conflict, so the clock question does not come up.
    PlanReport report;
    report.media = 3;
    report.wouldCopy = 3;
    model->set(RunModel::Field::report, &RunState::report, std::optional<PlanReport>{report});
    model->setStage(Stage::plan);
    model->sendReply("go on");
    QCOMPARE(trace.moments().size(), std::size_t{1});
    // The moment stays live as long as the reading is out. Bringing the reading back ends it and
    // adds the moment about the check.
    QVERIFY(trace.moments()[0].live);
    QCOMPARE(trace.moments()[0].key, std::optional<std::string>{"agent.reply"});
    QCOMPARE(trace.moments()[0].text,
             std::string("Rules reads your reply against the card's options."));
    read(0, ReplyReading::pick(0, false));
    QCOMPARE(trace.moments().size(), std::size_t{2});
    QVERIFY(!trace.moments()[0].live);
    QCOMPARE(trace.moments()[1].text, std::string("Code checks the pick is one of the card's own "
                                                  "answers. Nothing else can happen."));
  }

  void anotherDriveIsDeclinedAndTheCopiesOpen() {
    makeClockCard();
    MountedVolume drive;
    drive.url = "/media/T7";
    drive.name = "T7";
    drive.uuid = "U7";
    PlanApproval question;
    question.kind = PlanApproval::Kind::relink;
    question.options = {{"Choose another drive", PlanApproval::RelinkOther{drive}}};
    // The question goes along with its action because the test built it itself and the card on
    // show is a different one.
    model->choose(question.options[0].action, question);
    // The drive is remembered by its uuid, not by its name or mount path.
    QCOMPARE(store->history().declinedDrives, std::vector<std::string>{"U7"});
    QVERIFY(model->state().editingCopies);
    QCOMPARE(model->state().openPlanRow, std::optional<PlanRow>{PlanRow::to});
    QCOMPARE(chat().back(), std::string("done: Answered: Choose another drive"));
  }

  void renamingAPlaceSavesAndPlansAfterThePause() {
    makeClockCard();
    // The spaces around the name are trimmed before it is saved under the place's found name.
    model->renamePlace("Braga", "  Home ");
    QCOMPARE(store->history().placeNames, (std::map<std::string, std::string>{{"Braga", "Home"}}));
    QVERIFY(model->state().planning);
    // The name is saved at once, but the new plan waits for the pause after an edit. Planning
    // already shows as on.
    QCOMPARE(jobs->plans.size(), std::size_t{0});
    clock->advance(0.3);
    QCOMPARE(jobs->plans.size(), std::size_t{1});
    QCOMPARE(model->placeName("Braga"), QString("Home"));
    // A place renamed to its own found name needs no entry, so the saved one is removed.
    model->renamePlace("Braga", "Braga");
    QVERIFY(store->history().placeNames.empty());
  }
};

VESSIK_APP_TEST_MAIN(RepliesTest)
#include "replies_test.moc"
