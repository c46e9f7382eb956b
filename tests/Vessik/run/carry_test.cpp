// The carry from its guards to the verdict: the run's events, stop, the end of a run, catch-up
// fills, the eject, the timers and autopilot, with fake engine jobs, a fake desktop and a manual
// clock.
#include <QDBusConnection>
#include <QDeadlineTimer>
#include <QSignalSpy>
#include <functional>
#include <future>
#include <latch>
#include <mutex>
#include <thread>

#include "Vessik/devices/drive_use.hpp"
#include "Vessik/foundation/card_shelf.hpp"
#include "Vessik/foundation/demo_trace.hpp"
#include "Vessik/foundation/run_store.hpp"
#include "Vessik/foundation/sleep_assertion.hpp"
#include "Vessik/run/run_model.hpp"
#include "Vessik/run/run_values.hpp"
#include "app_test.hpp"
#include "engine/backup/records/engine_error.hpp"
#include "engine/backup/records/run_control.hpp"
#include "engine/backup/sources/folder_source.hpp"
#include "engine/backup/store/card_lock.hpp"
#include "engine/core/lock_wait.hpp"

using namespace vessik;
using namespace vessik::app;

namespace {

/// Lets a test hold a fake's blocking answer until it opens the gate, and learn when the last
/// holder of the fake (a worker thread) has let it go.
struct Gated {
  std::shared_ptr<std::latch> gate;
  std::function<void()> onGone;
  void pass() const {
    if (gate) gate->wait();
  }
  ~Gated() {
    if (onGone) onGone();
  }
};

/// One job the test feeds by hand.
struct Job {
  EngineEventStream::Producer producer;
  std::shared_ptr<PumpWaker> wake;
  void push(EngineEvent event) const {
    producer.push(std::move(event));
    wake->wake();
  }
  void finish(std::exception_ptr error = nullptr) const {
    producer.finish(error);
    wake->wake();
  }
  /// Runs the event loop until the model has handled everything pushed so far: the pump reads in
  /// short slices, and a busy machine leaves the rest to a later one.
  [[nodiscard]] bool handled() const {
    return test::waitUntil([this] { return !wake->queued(); });
  }
};

class CarryJobs : public EngineJobs {
 public:
  struct Run {
    RunRequest request;
    std::shared_ptr<RunControl> control;
    Job job;
  };
  struct Fill {
    Destination from, to;
    std::shared_ptr<RunControl> control;
    Job job;
  };

  EngineEventStream plan(const RunRequest&, std::shared_ptr<PumpWaker> wake) override {
    auto [stream, producer] = EngineEventStream::make();
    plans.push_back({std::move(producer), std::move(wake)});
    return std::move(stream);
  }
  EngineEventStream run(const RunRequest& request, std::shared_ptr<RunControl> control,
                        std::shared_ptr<PumpWaker> wake) override {
    auto [stream, producer] = EngineEventStream::make();
    runs.push_back({request, std::move(control), {std::move(producer), std::move(wake)}});
    return std::move(stream);
  }
  EngineEventStream fill(const Destination& from, const Destination& to, const CameraProfile&,
                         const std::string&, std::int64_t, std::shared_ptr<RunControl> control,
                         std::shared_ptr<PumpWaker> wake) override {
    auto [stream, producer] = EngineEventStream::make();
    fills.push_back({from, to, std::move(control), {std::move(producer), std::move(wake)}});
    return std::move(stream);
  }
  std::optional<ArchiveScan> scanArchive(const Destination&) override { return std::nullopt; }
  std::optional<ParityReport> parity(const Destination&, const Destination&) override {
    gated.pass();
    std::lock_guard lock(mutex);
    return parityAnswer;
  }

  Gated gated;
  std::vector<Job> plans;
  std::vector<Run> runs;
  std::vector<Fill> fills;
  std::mutex mutex;
  std::optional<ParityReport> parityAnswer;
};

class CarryDesktop : public Desktop {
 public:
  void notify(const std::string& title, const std::string& body) override {
    notes.push_back({"", title, body, false});
  }
  void post(const Notification& note) override { notes.push_back(note); }
  void reveal(const std::vector<std::filesystem::path>& items) override { revealed = items; }
  void open(const std::filesystem::path&) override {}
  std::optional<std::string> eject(const std::filesystem::path& root) override {
    gated.pass();
    ejected.push_back(root);  // read by the test only after the answer came back
    return ejectFails ? std::optional<std::string>("busy") : std::nullopt;
  }
  bool appActive() const override { return active; }

  Gated gated;
  std::vector<Notification> notes;
  std::vector<std::filesystem::path> revealed;
  std::vector<std::filesystem::path> ejected;
  bool ejectFails = false;
  bool active = false;
};

class CarryBell : public Bell {
 public:
  void ring(bool stamp, int strikes) override { rings.push_back({stamp, strikes}); }
  std::vector<std::pair<bool, int>> rings;
};

// The run's share video: records what is started; a test ends a video from its own thread, as
// the real job does, and sees which were dropped unfinished.
class VideoSharing : public Sharing {
 public:
  struct Job : ShareVideoJob {
    Job(VideoSharing& owner, VideoDone done) : owner(owner), done(std::move(done)) {}
    ~Job() override {
      if (done) ++owner.dropped;
      std::erase(owner.running, this);
    }
    VideoSharing& owner;
    VideoDone done;
  };
  std::optional<std::filesystem::path> writeTicket(const TicketShareData&,
                                                   TicketFormat format) override {
    std::lock_guard lock(mutex);
    ticketThreads.push_back(std::this_thread::get_id());
    if (!writesTickets) return std::nullopt;
    return format == TicketFormat::story ? "/cache/story.png" : "/cache/square.png";
  }
  std::mutex mutex;
  bool writesTickets = false;
  std::vector<std::thread::id> ticketThreads;
  std::unique_ptr<ShareVideoJob> startVideo(const TicketShareData& data, VideoDone done) override {
    started.push_back(data);
    auto job = std::make_unique<Job>(*this, std::move(done));
    running.push_back(job.get());
    return job;
  }
  /// Ends the newest running video with path on a thread of its own.
  void finish(const std::filesystem::path& path) {
    Job* job = running.back();
    running.pop_back();
    std::thread([done = std::exchange(job->done, nullptr), path] { done(path); }).join();
  }
  std::vector<TicketShareData> started;
  std::vector<Job*> running;
  int dropped = 0;
};

FileEvent fileEvent(int copy, std::string path, CopyCheck check,
                    std::optional<std::string> dest = std::nullopt) {
  FileEvent file;
  file.copy = copy;
  file.sourcePath = std::move(path);
  file.check = check;
  file.destPath = std::move(dest);
  return file;
}

RunSummary summaryOf(RunVerdict verdict, int copied = 3) {
  RunSummary summary;
  summary.jobId = "job-1";
  summary.verdict = std::move(verdict);
  summary.media = 3;
  summary.copied = copied;
  summary.alreadyPresent = 3 - copied;
  summary.verifiedCopies = {1};
  return summary;
}

}  // namespace

using test::waitUntil;

class CarryTest : public QObject {
  Q_OBJECT

  std::unique_ptr<test::TestFolders> folders;
  std::shared_ptr<CarryJobs> jobs;
  std::shared_ptr<CarryDesktop> desktop;
  std::shared_ptr<CarryBell> bell;
  std::shared_ptr<VideoSharing> sharing;
  std::unique_ptr<ManualClock> clock;
  std::unique_ptr<RunStore> store;
  std::unique_ptr<CardShelf> shelf;
  std::unique_ptr<DemoTrace> trace;
  std::unique_ptr<DriveUse> drives;
  std::unique_ptr<SleepAssertion> awake;
  std::unique_ptr<RunModel> model;

  void makeModel() {
    model.reset();
    folders = std::make_unique<test::TestFolders>();
    jobs = std::make_shared<CarryJobs>();
    desktop = std::make_shared<CarryDesktop>();
    bell = std::make_shared<CarryBell>();
    sharing = std::make_shared<VideoSharing>();
    clock = std::make_unique<ManualClock>();
    store = RunStore::load(folders->path("runs.json"));
    shelf = std::make_unique<CardShelf>(*clock);
    trace = std::make_unique<DemoTrace>(false, *clock);
    drives = std::make_unique<DriveUse>([](const std::filesystem::path& p) { return p.string(); });
    awake = std::make_unique<SleepAssertion>(QDBusConnection("no bus"));
    RunModel::Services services;
    services.jobs = jobs;
    services.clock = clock.get();
    services.store = store.get();
    services.shelf = shelf.get();
    services.trace = trace.get();
    services.desktop = desktop;
    services.bell = bell;
    services.sharing = sharing;
    services.sleep = awake.get();
    services.driveUse = drives.get();
    model = std::make_unique<RunModel>(services);
  }

  /// A card checked in with `copies` copies and a plan of three clips standing.
  void makePlanned(int copies = 1) {
    makeModel();
    MountedVolume card;
    card.url = "/media/card";
    card.name = "card";
    card.uuid = "CARD-UUID";
    card.isCard = true;
    model->set(RunModel::Field::card, &RunState::card, std::optional<MountedVolume>{card});
    std::vector<CopyTarget> targets;
    for (int i = 1; i <= copies; ++i) {
      CopyTarget target;
      target.label = "Drive " + std::string(1, static_cast<char>('A' + i - 1));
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
  }

  /// Planned and carrying.
  void makeCarrying(int copies = 1) {
    makePlanned(copies);
    model->carry();
    QCOMPARE(jobs->runs.size(), 1u);
  }

  /// The model's plain fields, which have no setters (the check-in sets them).
  RunState& plain() { return const_cast<RunState&>(model->state()); }

  void deliver(const EngineEvent& event) {
    jobs->runs.back().job.push(event);
    QVERIFY(jobs->runs.back().job.handled());
  }

  /// The run's events up to its summary, then the end of the run.
  void endRun(const RunSummary& summary) {
    deliver(EngineEvent::copyDone());
    deliver(EngineEvent::summary(summary));
    jobs->runs.back().job.finish();
    QVERIFY(jobs->runs.back().job.handled());
    clock->advance(1.2);
  }

 private Q_SLOTS:
  void carryGuardsChangeNothing_data() {
    QTest::addColumn<QString>("what");
    for (const char* what : {"no card", "no report", "no copy", "every copy waiting",
                             "name question", "undated files", "unset clock", "places"})
      QTest::newRow(what) << QString(what);
  }
  void carryGuardsChangeNothing() {
    QFETCH(QString, what);
    makePlanned(2);
    auto set = [&](auto field, auto member, auto value) { model->set(field, member, value); };
    using F = RunModel::Field;
    if (what == "no card") set(F::card, &RunState::card, std::optional<MountedVolume>{});
    if (what == "no report") set(F::report, &RunState::report, std::optional<PlanReport>{});
    if (what == "no copy") set(F::targets, &RunState::targets, std::vector<CopyTarget>{});
    if (what == "every copy waiting") {
      PreflightEvent preflight;
      preflight.copies = {{1, "Drive A", CopyState::waiting, std::nullopt},
                          {2, "Drive B", CopyState::waiting, std::nullopt}};
      set(F::preflight, &RunState::preflight, std::optional<PreflightEvent>{preflight});
    }
    if (what == "name question")
      set(F::nameQuestion, &RunState::nameQuestion, std::optional<std::string>{"Hero"});
    if (what == "undated files" || what == "unset clock") {
      PlanReport report = *model->state().report;
      if (what == "undated files") report.dateConflict = DateConflict{};
      if (what == "unset clock") report.clockConflict = ClockConflict{};
      set(F::report, &RunState::report, std::optional<PlanReport>{report});
    }
    if (what == "places") {
      model->setLayout(FolderLayout::place);
      set(F::phoneName, &RunState::phoneName, std::optional<std::string>{"Phone"});
    }
    const RunState before = model->state();
    QSignalSpy fields(model.get(), &RunModel::fieldChanged);
    model->carry();
    QCOMPARE(fields.count(), 0);
    QCOMPARE(model->state().stage, Stage::plan);
    QVERIFY(jobs->runs.empty());
    QVERIFY(!model->control());
    QCOMPARE(store->writes(), 0);
  }

  void carryStarts() {
    makePlanned(2);
    // One copy waiting after the preflight: the other still carries.
    PreflightEvent preflight;
    preflight.copies = {{1, "Drive A", CopyState::mounted, std::nullopt},
                        {2, "Drive B", CopyState::waiting, std::nullopt}};
    model->set(RunModel::Field::preflight, &RunState::preflight,
               std::optional<PreflightEvent>{preflight});
    // A chosen date for the unset clock answers the clock question.
    PlanReport report = *model->state().report;
    report.clockConflict = ClockConflict{};
    model->set(RunModel::Field::report, &RunState::report, std::optional<PlanReport>{report});
    model->set(RunModel::Field::clockDate, &RunState::clockDate,
               std::optional<Date>{Date{1'600'000'000.0}});
    RunHistory history;
    history.wantsSecondCopy = true;
    store->setHistory(history);
    const int writes = store->writes();
    model->set(RunModel::Field::blockedError, &RunState::blockedError,
               std::optional<RunProblem>{RunProblem{"old", "old"}});
    // The last run's hand-back facts are forgotten, so the next end asks again; the plan's stay.
    plain().askedFacts[AgentTask::handBack] = {};
    plain().askedFacts[AgentTask::plan] = {};
    model->carry();
    QVERIFY(!model->state().askedFacts.count(AgentTask::handBack));
    QVERIFY(model->state().askedFacts.count(AgentTask::plan));
    QCOMPARE(model->state().stage, Stage::carry);
    QCOMPARE(jobs->runs.size(), 1u);
    QCOMPARE(jobs->runs[0].request.destinations.size(), 2u);
    QCOMPARE(jobs->runs[0].control, model->control());
    QCOMPARE(model->state().catchTotal, 3);
    QVERIFY(!model->state().blockedError);
    // Two copies: no second copy wanted any more; remember off: nothing else written.
    QVERIFY(!store->history().wantsSecondCopy);
    QCOMPARE(store->writes(), writes + 1);
    QCOMPARE(drives->carrying().size(), 2u);
    // A second carry makes a new control; the first run's job is left to end.
    auto first = model->control();
    model->carry();
    QVERIFY(model->control() != first);
    QVERIFY(!first->stopped());
  }

  void fileEventsFoldIn() {
    makeCarrying(2);
    trace->setOn(true);
    deliver(EngineEvent::file(fileEvent(1, "DCIM/a.mp4", CopyCheck::alreadyPresent, "2024/a.mp4")));
    QCOMPARE(model->state().keptFiles.at(1).paths(), std::vector<std::string>{"2024/a.mp4"});
    QVERIFY(model->state().newFiles.empty());
    QCOMPARE(model->state().lastChecked, (std::optional<LastChecked>{{1, "a.mp4", false}}));
    deliver(EngineEvent::file(fileEvent(1, "DCIM/b.mp4", CopyCheck::ok, "2024/b.mp4")));
    QCOMPARE(model->state().newFiles.at(1).paths(), std::vector<std::string>{"2024/b.mp4"});
    QCOMPARE(model->state().checked.at(1), 2);
    QVERIFY(model->state().lastChecked->isNew);

    // One trace moment per retried file; ok or mismatch ends the retry.
    const std::size_t moments = trace->moments().size();
    deliver(EngineEvent::retry({2, "DCIM/c.mp4", 1}));
    deliver(EngineEvent::retry({2, "DCIM/c.mp4", 2}));
    QCOMPARE(trace->moments().size(), moments + 1);
    QCOMPARE(trace->moments().back().text,
             std::string("Fingerprint didn't match on c.mp4. Engine copies it again."));
    QCOMPARE(model->state().retries.at(2).attempt, 2);
    deliver(EngineEvent::file(fileEvent(2, "DCIM/c.mp4", CopyCheck::ok)));
    QVERIFY(model->state().retries.empty());
    deliver(EngineEvent::retry({2, "DCIM/d.mp4", 1}));
    QCOMPARE(trace->moments().size(), moments + 2);
    deliver(EngineEvent::file(fileEvent(2, "DCIM/d.mp4", CopyCheck::mismatch)));
    QVERIFY(model->state().retries.empty());
    QCOMPARE(model->state().failed.at(2), std::string("DCIM/d.mp4"));
    QCOMPARE(model->state().checked.at(2), 1);

    // waiting changes nothing; driveLost marks the copy.
    const RunState before = model->state();
    QSignalSpy fields(model.get(), &RunModel::fieldChanged);
    deliver(EngineEvent::file(fileEvent(2, "DCIM/e.mp4", CopyCheck::waiting)));
    for (const auto& args : fields)
      QCOMPARE(args.at(0).value<RunModel::Field>(), RunModel::Field::progressLine);
    deliver(EngineEvent::file(fileEvent(2, "DCIM/e.mp4", CopyCheck::driveLost)));
    QCOMPARE(model->state().lost, std::set<int>{2});
  }

  // The plan listed 27 clips of a card still being written, 3 of them already safe; the run
  // lists 40. The carry's tile, its progress line and the plan column count the card carried.
  void theTotalsShownFollowTheCardBeingCarried() {
    makePlanned(1);
    PlanReport planned;
    planned.media = 27;
    planned.wouldCopy = 24;
    planned.alreadySafe = 3;
    planned.bytes = 68'000'000;
    planned.neededBytes = {{1, 60'000'000}};
    model->set(RunModel::Field::report, &RunState::report, std::optional<PlanReport>{planned});
    auto tileCount = [&] {
      return model->property("copyTiles").toMap()["1"].toMap()["count"].toString();
    };
    auto footnote = [&] { return model->property("planFootnote").toStringList(); };
    QCOMPARE(model->property("newCountLabel").toString(), QString("24 clips"));
    model->carry();
    deliver(EngineEvent::inventory({41, 40, 1, 0, 0}));
    deliver(EngineEvent::progress({0, 100'000'000, 0, 0}));
    auto checkFiles = [&](int from, int to) {
      for (int i = from; i < to; ++i)
        deliver(EngineEvent::file(fileEvent(1, "DCIM/" + std::to_string(i) + ".mp4",
                                            i < 3 ? CopyCheck::alreadyPresent : CopyCheck::ok)));
    };
    // Past the plan's 27, the card is not all in yet.
    checkFiles(0, 29);
    clock->advance(5);  // a line of one kind is kept a while
    checkFiles(29, 30);
    QCOMPARE(tileCount(), QString("30 / 40"));
    QCOMPARE(model->progressLineText(), QString("30 of 40 checked on Drive A, all matching."));
    checkFiles(30, 40);
    QCOMPARE(tileCount(), QString("40 / 40"));
    QCOMPARE(model->progressLineText(),
             QString("Every clip is on Drive A and matches. Last thing, a recount of the card."));
    QCOMPARE(model->property("newCountLabel").toString(), QString("37 clips"));
    QCOMPARE(footnote(), (QStringList{"92 MB", "3 already safe"}));

    // The same listing changes nothing.
    const PlanReport carried = *model->state().report;
    deliver(EngineEvent::progress({50'000'000, 100'000'000, 10, 5}));
    QCOMPARE(*model->state().report, carried);
  }

  void errorEventOutlivesTheStreamsError() {
    makeCarrying();
    deliver(EngineEvent::error({"notEnoughSpace", "Copy 1 needs room."}));
    jobs->runs[0].job.finish(std::make_exception_ptr(EngineError::notEnoughSpace(1, 10, 1)));
    QVERIFY(jobs->runs[0].job.handled());
    QCOMPARE(model->state().stage, Stage::blocked);
    QCOMPARE(model->state().blockedError,
             (std::optional<RunProblem>{RunProblem{"notEnoughSpace", "Copy 1 needs room."}}));
    QVERIFY(drives->carrying().empty());
  }

  void streamErrorWithoutAnEventNamesTheSource() {
    makeCarrying();
    jobs->runs[0].job.finish(std::make_exception_ptr(std::runtime_error("Input/output error")));
    QVERIFY(jobs->runs[0].job.handled());
    QCOMPARE(model->state().stage, Stage::blocked);
    // No watcher lists the card: it is gone.
    QCOMPARE(model->state().blockedError,
             (std::optional<RunProblem>{RunProblem{"cardRemoved", "Input/output error"}}));
  }

  // The engine tells the run's control, on the job's thread, that the run waits for another
  // writer of a drive's records: the desk's line names the drive and the holder at once, and goes
  // back to the count once the wait ends.
  void aWaitForAnotherWriterShowsWhomTheRunWaitsFor() {
    makeCarrying(2);
    const QString counting = model->progressLineText();
    const LockWait wait{"/media/drive2/vessik-manifest.json", 4242, "vessik-engine",
                        "process 4242 (job x)"};
    RunControl& control = *jobs->runs[0].control;
    std::thread([&] { control.lockWaitBegins(wait); }).join();
    QCoreApplication::sendPostedEvents();
    QCOMPARE(model->progressLineText(),
             QString("Waiting for vessik-engine (process 4242) to finish writing to Drive B. "
                     "I'll go on as soon as it's done."));
    std::thread([&] { control.lockWaitEnds(wait); }).join();
    QCoreApplication::sendPostedEvents();
    QVERIFY(!model->state().writerWait);
    QCOMPARE(model->progressLineText(), counting);
  }

  // A second run of a card that another run still copies waits for the card's lock before it reads
  // a file: the line names the card and the holder from the start, the column says so too, and
  // Stop ends the wait.
  void aWaitForAnotherRunOfTheCardNamesItAndEndsAtStop() {
    makePlanned(2);
    const std::filesystem::path cardFolder = folders->path("EOS DIGITAL");
    std::filesystem::create_directories(cardFolder / "DCIM");
    MountedVolume card = *model->state().card;
    card.url = cardFolder;
    card.name = "EOS DIGITAL";
    model->set(RunModel::Field::card, &RunState::card, std::optional<MountedVolume>{card});
    model->carry();
    QCOMPARE(jobs->runs.size(), 1u);
    const CarryJobs::Run& run = jobs->runs[0];
    const std::filesystem::path journal = folders->path("journal");
    // The first run of the card, of this process, holds its lock.
    const CardLock first(journal, FolderSource(cardFolder), "first");
    std::promise<std::string> ended;
    std::jthread second([&] {
      // The run's body as the engine starts it, the wait telling the run's control.
      const ListeningToLockWaits listening(*run.control);
      try {
        const CardLock lock(journal, *run.request.mediaSource(), "second");
        ended.set_value("took the lock");
      } catch (const EngineError& error) {
        ended.set_value(error.code());
      } catch (const std::exception& error) {
        ended.set_value(error.what());
      }
    });
    // A failing check returns: the wait ends before the thread is joined.
    const auto stopOnReturn = qScopeGuard([&] { run.control->stop(); });
    const QString waiting("Waiting for another of my jobs to finish copying EOS DIGITAL.");
    QTRY_COMPARE_WITH_TIMEOUT(model->progressLineText(),
                              waiting + " I'll go on as soon as it's done.", test::eventWaitMs);
    QCOMPARE(model->property("carryStatus").toString(), waiting);
    model->stopCarry();
    std::future<std::string> end = ended.get_future();
    QCOMPARE(end.get(), std::string("stopped"));
    QTRY_VERIFY_WITH_TIMEOUT(!model->state().writerWait, test::eventWaitMs);
    run.job.finish(std::make_exception_ptr(EngineError::stopped()));
    QVERIFY(run.job.handled());
    QCOMPARE(model->state().stage, Stage::plan);
    QVERIFY(model->progressLineText().isEmpty());
  }

  void stopToasts_data() {
    QTest::addColumn<int>("copies");
    QTest::addColumn<QList<int>>("checked");  // per copy, -1 for a copy without files
    QTest::addColumn<QString>("toast");
    QTest::newRow("nothing yet") << 2 << QList<int>{-1, -1} << "Stopped. Nothing was copied.";
    QTest::newRow("fewest on copy 2")
        << 2 << QList<int>{5, 3} << "Stopped. The 3 clips checked so far are safe on Drive A.";
    QTest::newRow("copy 1 waiting")
        << 2 << QList<int>{-1, 4} << "Stopped. The 4 clips checked so far are safe on Drive B.";
    QTest::newRow("one file") << 1 << QList<int>{1}
                              << "Stopped. The 1 clip checked so far are "
                                 "safe on Drive A.";
  }
  void stopToasts() {
    QFETCH(int, copies);
    QFETCH(QList<int>, checked);
    QFETCH(QString, toast);
    makeCarrying(copies);
    for (int copy = 1; copy <= checked.size(); ++copy)
      for (int i = 0; i < checked[copy - 1]; ++i)
        deliver(EngineEvent::file(fileEvent(copy, "f" + std::to_string(i), CopyCheck::ok)));
    model->stopCarry();
    QVERIFY(jobs->runs[0].control->stopped());
    jobs->runs[0].job.finish(std::make_exception_ptr(EngineError::stopped()));
    QVERIFY(jobs->runs[0].job.handled());
    QCOMPARE(model->state().stage, Stage::plan);
    QCOMPARE(QString::fromStdString(model->state().toast.value_or("")), toast);
    QVERIFY(!model->state().blockedError);
  }

  void tryAgainWithoutASourceLeaves() {
    makeCarrying();
    jobs->runs[0].job.finish(std::make_exception_ptr(std::runtime_error("gone")));
    QVERIFY(jobs->runs[0].job.handled());
    QCOMPARE(model->state().stage, Stage::blocked);
    model->set(RunModel::Field::card, &RunState::card, std::optional<MountedVolume>{});
    model->tryAgain();
    QCOMPARE(model->state().stage, Stage::idle);
    QVERIFY(!model->state().blockedError);
    QCOMPARE(jobs->plans.size(), 0u);
  }

  void stopActsOnlyInTheCarry() {
    makePlanned();
    model->stopCarry();  // plan: nothing
    QVERIFY(!model->control());
    model->carry();
    model->togglePause();
    QVERIFY(model->state().paused);
    QVERIFY(model->control()->flags().isPaused);
    model->stopCarry();
    QVERIFY(!model->state().paused);
    QVERIFY(model->control()->stopped());
  }

  void recountStaysOnScreen_data() {
    QTest::addColumn<double>("after");   // seconds from copyDone to the summary
    QTest::addColumn<double>("delay");   // from the summary to the end of the run
    QTest::addColumn<bool>("copyDone");  // whether the recount stage was reached
    QTest::newRow("0.4 s") << 0.4 << 0.7 << true;
    QTest::newRow("2 s") << 2.0 << 0.0 << true;
    QTest::newRow("not recounting") << 0.0 << 0.0 << false;
  }
  void recountStaysOnScreen() {
    QFETCH(double, after);
    QFETCH(double, delay);
    QFETCH(bool, copyDone);
    makeCarrying();
    if (copyDone) deliver(EngineEvent::copyDone());
    QCOMPARE(model->state().stage, copyDone ? Stage::recount : Stage::carry);
    clock->advance(after);
    deliver(EngineEvent::summary(summaryOf(RunVerdict::clearCard(1))));
    if (delay > 0) {
      clock->advance(delay - 0.01);
      QVERIFY(!model->state().summary);
    }
    clock->advance(0.02);
    QCOMPARE(model->state().stage, Stage::done);
    QVERIFY(model->state().summary);
  }

  void endOfAClearRun_data() {
    QTest::addColumn<int>("copied");
    QTest::addColumn<int>("strikes");
    QTest::newRow("nothing new") << 0 << 1;
    QTest::newRow("files copied") << 3 << 2;
  }
  void endOfAClearRun() {
    QFETCH(int, copied);
    QFETCH(int, strikes);
    makeCarrying();
    endRun(summaryOf(RunVerdict::clearCard(1), copied));
    QCOMPARE(model->state().stage, Stage::done);
    QCOMPARE(bell->rings, (std::vector<std::pair<bool, int>>{{true, strikes}}));
    QCOMPARE(store->history().runs.size(), 1u);
    QCOMPARE(store->history().runs[0].verifiedCopies, std::optional<int>{1});
    QCOMPARE(store->history().runs[0].copies, std::vector<std::string>{"Drive A"});
    // The record keeps what the desk shows of the card after a restart.
    const std::optional<CardRun>& kept = store->history().runs[0].cardRun;
    QVERIFY(kept);
    QCOMPARE(kept->card, std::string("/media/card"));
    QCOMPARE(kept->summary.verdict, RunVerdict::clearCard(1));
    QCOMPARE(kept->copies, model->destinations());
    QVERIFY(shelf->done().count("/media/card"));
    QVERIFY(model->state().shareVessikOffered);
    QVERIFY(store->history().vessikShareOffered);
    // The bell rings 0.35 s after the stamp, the second strike 0.18 s later.
    const int before = model->state().bellTrigger;
    clock->advance(0.36);
    QCOMPARE(model->state().bellTrigger, before + 1);
    QVERIFY(model->state().dinging);
    clock->advance(0.2);
    QCOMPARE(model->state().bellTrigger, before + strikes);
    // Already false when its timer wakes: no one is told.
    model->set(RunModel::Field::dinging, &RunState::dinging, false);
    QSignalSpy fields(model.get(), &RunModel::fieldChanged);
    clock->advance(1.6);
    QCOMPARE(fields.count(), 0);
    // Not active: the notification, under the job's id, with its sound.
    QCOMPARE(desktop->notes.size(), 1u);
    QCOMPARE(desktop->notes[0].id, std::string("job-1"));
    QCOMPARE(desktop->notes[0].title, std::string("Clear To Format"));
    QVERIFY(desktop->notes[0].sound);
    QVERIFY(drives->carrying().empty());
  }

  void theShareVideoStartsFourSecondsAfterAClearEndAndKeepsOnlyTheCurrentRuns() {
    makeCarrying();
    endRun(summaryOf(RunVerdict::clearCard(1)));
    QVERIFY(model->shareVideoPending());
    clock->advance(3.85);  // the run ended 1.1 s after copyDone, 0.1 s before endRun returned
    QVERIFY(sharing->started.empty());
    clock->advance(0.1);
    QCOMPARE(sharing->started.size(), 1u);
    QCOMPARE(sharing->started[0].count, 3);
    QVERIFY(model->makingShareVideo());
    // The end comes from the job's thread and is taken on the GUI thread.
    sharing->finish("/cache/Vessik-run-0001.mp4");
    QVERIFY(!model->state().shareRunVideo);
    QVERIFY(waitUntil([&] { return !model->shareVideoPending(); }));
    QCOMPARE(model->state().shareRunVideo,
             std::optional<std::filesystem::path>("/cache/Vessik-run-0001.mp4"));

    // A new check-in drops the clip being made and anything it would have given.
    makeCarrying();
    endRun(summaryOf(RunVerdict::clearCard(1)));
    clock->advance(4);
    QCOMPARE(sharing->running.size(), 1u);
    model->resetRun();
    QCOMPARE(sharing->dropped, 1);
    QVERIFY(!model->shareVideoPending());

    // A model that goes while its clip is made stops it; one that was reset before the start
    // starts none.
    makeCarrying();
    endRun(summaryOf(RunVerdict::clearCard(1)));
    model->resetRun();
    clock->advance(5);
    QVERIFY(sharing->started.empty());
    makeCarrying();
    endRun(summaryOf(RunVerdict::clearCard(1)));
    clock->advance(4);
    QCOMPARE(sharing->running.size(), 1u);
    auto& owner = *sharing;
    model.reset();
    QCOMPARE(owner.dropped, 1);
  }

  void theTicketsPicturesAreMadeOffTheGuiThread() {
    makeCarrying();
    sharing->writesTickets = true;
    endRun(summaryOf(RunVerdict::clearCard(1)));
    // Two large pictures painted and encoded at the stamp would hold the window still.
    QVERIFY(waitUntil([&] { return model->state().ticketImages.size() == 2; }));
    QCOMPARE(model->state().ticketImages,
             (std::vector<std::filesystem::path>{"/cache/story.png", "/cache/square.png"}));
    std::lock_guard lock(sharing->mutex);
    QCOMPARE(sharing->ticketThreads.size(), 2u);
    for (std::thread::id thread : sharing->ticketThreads)
      QVERIFY(thread != std::this_thread::get_id());
  }

  void endOfOtherRuns() {
    // A partial run: no strike, no sound, its own title.
    makeCarrying();
    endRun(summaryOf(RunVerdict::partial(1, 2)));
    QCOMPARE(bell->rings, (std::vector<std::pair<bool, int>>{{true, 0}}));
    QCOMPARE(desktop->notes.at(0).title, std::string("1 Of 2 Copies"));
    QVERIFY(!desktop->notes.at(0).sound);
    clock->advance(2);
    QCOMPARE(model->state().bellTrigger, 0);

    // A clear iPhone run: no shelf record, phoneDone, "Backed Up".
    makePlanned();
    model->set(RunModel::Field::phoneName, &RunState::phoneName, std::optional<std::string>{"P"});
    model->carry();
    endRun(summaryOf(RunVerdict::clearCard(1)));
    QCOMPARE(desktop->notes.at(0).title, std::string("Backed Up"));
    QVERIFY(model->state().phoneDone);
    QCOMPARE(model->state().phoneDone->copies, 1);

    // The app in front: no notification.
    makeCarrying();
    desktop->active = true;
    endRun(summaryOf(RunVerdict::notSafe(NotSafeReason::cardChanged())));
    QVERIFY(desktop->notes.empty());
    QVERIFY(shelf->done().empty());
  }

  void offersAfterTheRun() {
    // Three clear runs of a known camera: autopilot is offered, so no second copy.
    makeCarrying();
    CardCamera camera;
    camera.preset = *CameraPreset::withId("gopro");
    camera.serial = "S1";
    camera.looksLikeCamera = true;
    model->set(RunModel::Field::camera, &RunState::camera, std::optional<CardCamera>{camera});
    model->set(RunModel::Field::cameraName, &RunState::cameraName, std::string("GoPro"));
    RunHistory history;
    GearRecord gear;
    gear.volumeUUID = "CARD-UUID";
    gear.bodyKey = "gopro:S1";
    gear.presetID = "gopro";
    gear.name = "GoPro";
    history.gear = {gear};
    for (int i = 0; i < 2; ++i) {
      RunRecord run;
      run.verdict = RunVerdict::clearCard(1);
      run.cameraID = "gopro:S1";
      history.runs.push_back(run);
    }
    store->setHistory(history);
    endRun(summaryOf(RunVerdict::clearCard(1)));
    QVERIFY(model->state().autopilotOffered);
    QVERIFY(!model->state().secondCopySuggested);
    model->turnOnAutopilot();
    QCOMPARE(model->state().mode, RunMode::autopilot);
    QCOMPARE(model->state().toast, std::optional<std::string>{"Autopilot is on for GoPro."});

    // No camera: a second copy is suggested after two runs, then put off.
    makeCarrying();
    RunHistory two;
    two.runs.resize(1);
    store->setHistory(two);
    endRun(summaryOf(RunVerdict::clearCard(1)));
    QVERIFY(!model->state().autopilotOffered);
    QVERIFY(model->state().secondCopySuggested);
    QCOMPARE(store->history().secondCopyNudgeAt, std::optional<int>{2});
    model->secondCopyLater();
    QVERIFY(store->history().wantsSecondCopy);
    QCOMPARE(model->state().toast,
             std::optional<std::string>{"Next check in, pick where the second copy goes."});
  }

  void copyCheckOffersTheLaggingCopy_data() {
    QTest::addColumn<int>("missingOnB");
    QTest::addColumn<int>("missingOnA");
    QTest::addColumn<int>("to");  // 0: no fill
    QTest::addColumn<int>("missing");
    QTest::newRow("copy 2 short") << 4 << 0 << 2 << 4;
    QTest::newRow("copy 1 short") << 0 << 2 << 1 << 2;
    QTest::newRow("both short") << 4 << 2 << 2 << 4;
    QTest::newRow("in step") << 0 << 0 << 0 << 0;
  }
  void copyCheckOffersTheLaggingCopy() {
    QFETCH(int, missingOnB);
    QFETCH(int, missingOnA);
    QFETCH(int, to);
    QFETCH(int, missing);
    makeCarrying(2);
    jobs->parityAnswer = ParityReport{missingOnB, 10, missingOnA, 20};
    endRun(summaryOf(RunVerdict::clearCard(2)));
    const auto copies = model->destinations();
    model->compareCopiesAfterRun(copies[0], copies[1]);
    QSignalSpy fields(model.get(), &RunModel::fieldChanged);
    if (to == 0) {
      model->set(RunModel::Field::parityFill, &RunState::parityFill,
                 std::optional<ParityFill>{ParityFill{copies[0], copies[1], 9, 9}});
      QVERIFY(waitUntil([&] { return !model->state().parityFill; }));
      return;
    }
    QVERIFY(waitUntil([&] { return model->state().parityFill.has_value(); }));
    QCOMPARE(model->state().parityFill->to.copy, to);
    QCOMPARE(model->state().parityFill->from.copy, 3 - to);
    QCOMPARE(model->state().parityFill->missing, missing);
  }

  // While a mirror of the app writes to the lagging copy's drive, the hand back offers no fill
  // for it: an offer standing goes when the mirror starts writing there, a comparison meanwhile
  // offers nothing, and the copies are compared again once it stops. A mirror that only reads
  // that copy's partner leaves the offer.
  void noFillIsOfferedForADriveAMirrorWrites() {
    makeCarrying(2);
    jobs->parityAnswer = ParityReport{4, 10, 0, 0};
    endRun(summaryOf(RunVerdict::clearCard(2)));
    QVERIFY(waitUntil([&] { return model->state().parityFill.has_value(); }));
    const auto copies = model->destinations();
    drives->setMirroring({copies[0].url});
    QVERIFY(model->state().parityFill);
    drives->setMirroring({copies[1].url});
    QVERIFY(!model->state().parityFill);
    model->compareCopiesAfterRun(copies[0], copies[1]);
    QVERIFY(waitUntil([&] { return model->pendingWork() == 0; }));
    QVERIFY(!model->state().parityFill);
    drives->setMirroring({});
    QVERIFY(waitUntil([&] { return model->state().parityFill.has_value(); }));
    QCOMPARE(model->state().parityFill->to.copy, 2);
  }

  // A carry to a drive the app's mirror writes starts only once the mirror has stopped for its turn
  // or ended, saying whom it waits for meanwhile; Stop while it waits starts it stopped, so it ends
  // as any stopped run. A drive the mirror does not write is no reason to wait. A catch-up fill
  // waits the same way.
  void aCarryWaitsForTheMirrorWritingItsDriveAndHearsStop() {
    const std::string waiting =
        "Waiting for the mirror to finish writing to Drive B. I'll go on as soon as it's done.";
    for (const std::string how : {"mirror stops", "mirror ends", "stop"}) {
      makePlanned(2);
      drives->setMirroring({"/media/drive2"});
      model->carry();
      QCOMPARE(model->state().stage, Stage::carry);
      QVERIFY2(jobs->runs.empty(), how.c_str());
      QCOMPARE(model->state().progressLine, std::optional<std::string>(waiting));
      if (how == "mirror stops") drives->setMirrorStopped(true);
      if (how == "mirror ends") drives->setMirroring({});
      if (how == "stop") model->stopCarry();
      QCOMPARE(jobs->runs.size(), 1u);
      QCOMPARE(jobs->runs[0].control->stopped(), how == "stop");
      QVERIFY(!model->state().writerWait);
    }

    makeCarrying(2);
    endRun(summaryOf(RunVerdict::partial(1, 2)));
    const auto copies = model->destinations();
    drives->setMirroring({copies[1].url});
    model->set(RunModel::Field::parityFill, &RunState::parityFill,
               std::optional<ParityFill>{ParityFill{copies[0], copies[1], 1, 1}});
    model->startParityFill();
    QCOMPARE(model->state().stage, Stage::carry);
    QVERIFY(jobs->fills.empty());
    drives->setMirrorStopped(true);
    QCOMPARE(jobs->fills.size(), 1u);

    makePlanned(1);
    drives->setMirroring({"/media/drive2"});
    model->carry();
    QCOMPARE(jobs->runs.size(), 1u);
  }

  // A plan counts what the copies hold: once the app's mirror starts or stops writing to a drive,
  // the plan is made again (after the edit's pause), so it finds what the mirror placed there.
  // A run that waited for another run of its card counts the card again once that run has ended:
  // the plan made before counted files the other run has carried since. A wait for a drive's
  // writer does not.
  void aRunThatWaitedForAnotherRunOfItsCardCountsAgain() {
    makePlanned(2);
    model->carry();
    QCOMPARE(jobs->runs.size(), 1u);
    RunControl& control = *jobs->runs[0].control;
    const std::size_t plans = jobs->plans.size();
    const LockWait drive{"/media/drive2/vessik-manifest.json", 4242, "vessik-engine", ""};
    control.lockWaitBegins(drive);
    QTRY_VERIFY_WITH_TIMEOUT(model->state().writerWait, test::eventWaitMs);
    control.lockWaitEnds(drive);
    QTRY_VERIFY_WITH_TIMEOUT(!model->state().writerWait, test::eventWaitMs);
    QCOMPARE(jobs->plans.size(), plans);

    const LockWait card{"/media/card", 4242, "vessik-engine", ""};
    control.lockWaitBegins(card);
    QTRY_COMPARE_WITH_TIMEOUT(model->state().writerWait->card, std::string("card"),
                              test::eventWaitMs);
    QCOMPARE(jobs->plans.size(), plans);
    control.lockWaitEnds(card);
    QTRY_COMPARE_WITH_TIMEOUT(jobs->plans.size(), plans + 1, test::eventWaitMs);
    PlanReport report;
    report.media = 3;
    report.alreadySafe = 3;  // the other run carried them
    jobs->plans.back().push(EngineEvent::plan(report));
    jobs->plans.back().finish();
    QTRY_COMPARE_WITH_TIMEOUT(model->state().report->alreadySafe, 3, test::eventWaitMs);
    QCOMPARE(model->state().stage, Stage::carry);
    QCOMPARE(jobs->runs.size(), 1u);
  }

  void aPlanIsMadeAgainWhenTheMirrorStartsOrStopsWriting() {
    makePlanned(2);
    const std::size_t before = jobs->plans.size();
    drives->setMirroring({"/media/drive2"});
    clock->advance(0.31);
    QCOMPARE(jobs->plans.size(), before + 1);
    drives->setMirroring({});
    clock->advance(0.31);
    QCOMPARE(jobs->plans.size(), before + 2);
    // A run carried beside the mirror is not planned again.
    model->carry();
    drives->setMirroring({"/media/drive2"});
    clock->advance(0.31);
    QCOMPARE(jobs->plans.size(), before + 2);
  }

  void catchUpFromTheOffer() {
    makeCarrying(2);
    for (int i = 0; i < 3; ++i) deliver(EngineEvent::file(fileEvent(1, "f", CopyCheck::ok)));
    deliver(EngineEvent::file(fileEvent(2, "f", CopyCheck::ok)));
    endRun(summaryOf(RunVerdict::clearCard(2)));
    const auto copies = model->destinations();
    model->set(RunModel::Field::parityFill, &RunState::parityFill,
               std::optional<ParityFill>{ParityFill{copies[0], copies[1], 0, 0}});
    const std::size_t runs = store->history().runs.size();
    model->startParityFill();
    // missing 0 still fills; only the lagging copy restarts; the offer is gone.
    QCOMPARE(jobs->fills.size(), 1u);
    QCOMPARE(jobs->fills[0].to.copy, 2);
    QCOMPARE(model->state().stage, Stage::carry);
    QCOMPARE(model->state().catchingUp, std::optional<int>{2});
    QCOMPARE(model->state().catchTotal, 0);
    QCOMPARE(model->state().checked.at(1), 3);
    QCOMPARE(model->state().checked.at(2), 0);
    QVERIFY(!model->state().parityFill);
    QCOMPARE(drives->carrying().begin()->second, std::string("a catch-up"));
    // A second start while it runs does nothing.
    model->set(RunModel::Field::parityFill, &RunState::parityFill,
               std::optional<ParityFill>{ParityFill{copies[0], copies[1], 1, 1}});
    model->startParityFill();
    QCOMPARE(jobs->fills.size(), 1u);
    QVERIFY(model->state().parityFill);
    model->set(RunModel::Field::parityFill, &RunState::parityFill, std::optional<ParityFill>{});

    jobs->fills[0].job.push(EngineEvent::copyDone());
    jobs->fills[0].job.push(EngineEvent::summary(summaryOf(RunVerdict::clearCard(1))));
    jobs->fills[0].job.finish();
    QVERIFY(jobs->fills[0].job.handled());
    QCOMPARE(model->state().stage, Stage::done);
    QVERIFY(!model->state().catchingUp);
    QCOMPARE(model->state().toast, std::optional<std::string>{"Drive B is caught up."});
    QCOMPARE(store->history().runs.size(), runs);  // not recorded

    // A fill that fails goes back to done with its toast.
    model->set(RunModel::Field::parityFill, &RunState::parityFill,
               std::optional<ParityFill>{ParityFill{copies[1], copies[0], 2, 2}});
    model->startParityFill();
    jobs->fills[1].job.finish(std::make_exception_ptr(EngineError::noDestinations()));
    QVERIFY(jobs->fills[1].job.handled());
    QCOMPARE(model->state().stage, Stage::done);
    QCOMPARE(model->state().toast,
             std::optional<std::string>{
                 "I couldn't finish copying the missing files to Drive A. Nothing was lost."});
    QVERIFY(!model->state().blockedError);
  }

  // A catch-up's own summary counts the copy's files (every file of the drive it reads), not the
  // card's: what the hand back, the card's result and the history keep after it are the run's
  // counts, with the verdict the caught-up copy earns.
  void aCatchUpKeepsTheCardsCounts_data() {
    QTest::addColumn<QString>("run");      // the run's verdict: "partial", "lost", "clear"
    QTest::addColumn<bool>("offer");       // started from the hand back's offer
    QTest::addColumn<bool>("checksOut");   // the fill checked every file it copied
    QTest::addColumn<QString>("verdict");  // the verdict kept after it
    QTest::newRow("the waiting copy comes back") << "partial" << false << true << "clearCard";
    QTest::newRow("a waiting copy's files fail") << "partial" << false << false << "partial";
    QTest::newRow("the offer after a lost copy") << "lost" << true << true << "clearCard";
    QTest::newRow("the offer after a clear run") << "clear" << true << true << "clearCard";
    QTest::newRow("the offer's files fail") << "lost" << true << false << "notSafe";
  }
  void aCatchUpKeepsTheCardsCounts() {
    QFETCH(QString, run);
    QFETCH(bool, offer);
    QFETCH(bool, checksOut);
    QFETCH(QString, verdict);
    makeCarrying(2);
    for (int i = 0; i < 3; ++i) deliver(EngineEvent::file(fileEvent(1, "f", CopyCheck::ok)));
    const int secondHad = run == "clear" ? 3 : 1;
    for (int i = 0; i < secondHad; ++i)
      deliver(EngineEvent::file(fileEvent(2, "f", CopyCheck::ok)));
    RunSummary ran =
        summaryOf(run == "clear"     ? RunVerdict::clearCard(2)
                  : run == "partial" ? RunVerdict::partial(1, 2)
                                     : RunVerdict::notSafe(NotSafeReason::driveLost({2})));
    ran.requiredCopies = 2;
    if (run == "clear") ran.verifiedCopies = {1, 2};
    if (run == "partial") ran.waitingCopies = {2};
    if (run == "lost") ran.lostCopies = {2};
    endRun(ran);
    QCOMPARE(store->history().runs.size(), 1u);

    const auto copies = model->destinations();
    if (offer) {
      model->set(RunModel::Field::parityFill, &RunState::parityFill,
                 std::optional<ParityFill>{ParityFill{copies[0], copies[1], 2, 2}});
      model->startParityFill();
    } else {
      model->catchUp(copies[0], copies[1], ran.media);
    }
    QCOMPARE(jobs->fills.size(), 1u);
    for (int i = 0; i < 2; ++i)
      jobs->fills[0].job.push(EngineEvent::file(fileEvent(2, "g", CopyCheck::ok)));
    // The drive it reads holds 95 files of earlier cards.
    RunSummary filled = test::caughtUpFill(95, 2);
    if (!checksOut) {
      filled.verifiedCopies = {1};
      filled.failed = {FailedFile{"g", 2, std::nullopt}};
      filled.verdict = RunVerdict::notSafe(NotSafeReason::mismatch(filled.failed));
    }
    jobs->fills[0].job.push(EngineEvent::summary(filled));
    jobs->fills[0].job.finish();
    QVERIFY(jobs->fills[0].job.handled());
    clock->advance(1.2);
    QCOMPARE(model->state().stage, Stage::done);

    const RunSummary& kept = *model->state().summary;
    QCOMPARE(kept.jobId, std::string("job-1"));
    QCOMPARE(kept.media, 3);
    QCOMPARE(kept.copied, 3);
    QCOMPARE(kept.alreadyPresent, 0);
    QCOMPARE(verdictCaseName(kept.verdict), verdict);
    const bool clear = verdict == "clearCard";
    QCOMPARE(kept.verifiedCopies, (clear ? std::vector<int>{1, 2} : std::vector<int>{1}));
    if (clear) QVERIFY(kept.waitingCopies.empty() && kept.lostCopies.empty());
    // The copy's count is the card's once it holds the card, what it held before otherwise.
    QCOMPARE(model->state().checked.at(2), clear ? 3 : secondHad);
    QCOMPARE(model->state().checked.at(1), 3);
    const auto tiles = model->property("copyTiles").toMap();
    QCOMPARE(tiles["2"].toMap()["count"].toString(), clear ? QString("3 / 3") : QString());
    // The history keeps one record of the run, with the verdict it ends with.
    QCOMPARE(store->history().runs.size(), 1u);
    QCOMPARE(verdictCaseName(store->history().runs[0].verdict), verdict);
    QCOMPARE(store->history().runs[0].copiesLine(),
             clear ? std::string("2 copies") : std::string("1 of 2 copies"));
    const auto done = shelf->done().find("/media/card");
    if (clear) {
      QVERIFY(done != shelf->done().end());
      QCOMPARE(verdictCaseName(done->second.verdict), QString("clearCard"));
      QCOMPARE(done->second.copies, 2);
    }
  }

  // A phone's run is caught up as a card's is: the run's counts stay, the verdict is the one the
  // caught-up copy earns, and the phone's own result (its tile on the desk) follows it.
  void aPhonesCatchUpBringsUpItsResult() {
    makePlanned(2);
    model->set(RunModel::Field::phoneName, &RunState::phoneName, std::optional<std::string>{"P"});
    model->carry();
    for (int i = 0; i < 3; ++i) deliver(EngineEvent::file(fileEvent(1, "f", CopyCheck::ok)));
    RunSummary ran = summaryOf(RunVerdict::partial(1, 2));
    ran.requiredCopies = 2;
    ran.waitingCopies = {2};
    endRun(ran);
    QCOMPARE(model->state().phoneDone->verdict, RunVerdict::partial(1, 2));
    const Date at = model->state().phoneDone->at;

    const auto copies = model->destinations();
    model->catchUp(copies[0], copies[1], ran.media);
    QCOMPARE(jobs->fills.size(), 1u);
    for (int i = 0; i < 3; ++i)
      jobs->fills[0].job.push(EngineEvent::file(fileEvent(2, "g", CopyCheck::ok)));
    // The drive it reads holds files of earlier imports.
    jobs->fills[0].job.push(EngineEvent::summary(test::caughtUpFill(95, 3)));
    jobs->fills[0].job.finish();
    QVERIFY(jobs->fills[0].job.handled());
    clock->advance(1.2);
    QCOMPARE(model->state().stage, Stage::done);
    const RunSummary& kept = *model->state().summary;
    QCOMPARE(kept.media, 3);
    QCOMPARE(kept.verdict, RunVerdict::clearCard(2));
    QCOMPARE(model->state().checked.at(2), 3);
    QCOMPARE(model->state().phoneDone,
             (std::optional<DoneNote>{DoneNote{RunVerdict::clearCard(2), at, 2}}));
    QCOMPARE(store->history().runs.back().verdict, RunVerdict::clearCard(2));
    QCOMPARE(store->history().runs.back().media, 3);
  }

  void toastsClearThemselves() {
    makeModel();
    model->showToast("one");
    clock->advance(1);
    model->showToast("two");
    clock->advance(1.5);  // the first timer finds another text
    QCOMPARE(model->state().toast, std::optional<std::string>{"two"});
    clock->advance(1);
    QVERIFY(!model->state().toast);
    QSignalSpy fields(model.get(), &RunModel::fieldChanged);
    model->showToast("three");
    model->set(RunModel::Field::toast, &RunState::toast, std::optional<std::string>{});
    clock->advance(3);
    QCOMPARE(fields.count(), 2);  // the timer found nothing to clear
  }

  void ejectMovesOn() {
    makeCarrying();
    endRun(summaryOf(RunVerdict::clearCard(1)));
    clock->advance(5);  // the bell's timers are done
    desktop->ejectFails = true;
    model->eject();
    QVERIFY(waitUntil([&] { return model->state().toast.has_value(); }));
    QCOMPARE(*model->state().toast,
             std::string("The system couldn't eject the card. Something may still be using it."));
    QVERIFY(!model->state().ejected);
    QCOMPARE(clock->pending(), 1u);  // only the toast's timer
    desktop->ejectFails = false;
    model->eject();
    QVERIFY(waitUntil([&] { return model->state().ejected; }));
    QCOMPARE(desktop->ejected.back(), std::filesystem::path("/media/card"));
    drives->mark("other", {"/media/x"});
    clock->advance(1.3);
    QVERIFY(!drives->carrying().empty());
    clock->advance(0.2);  // no other card: the run closes
    QVERIFY(drives->carrying().empty());
    QCOMPARE(model->state().stage, Stage::idle);
    QVERIFY(!model->state().card);
  }

  void workOffTheGuiThreadCountsUntilItsAnswerHasRun() {
    makeCarrying(2);
    endRun(summaryOf(RunVerdict::clearCard(2)));
    clock->advance(5);
    // What the verdict started off the GUI thread (the copy check, advice) answers.
    QVERIFY(waitUntil([&] { return model->pendingWork() == 0; }));
    auto gate = std::make_shared<std::latch>(1);
    desktop->gated.gate = gate;
    desktop->ejectFails = true;
    model->eject();
    QCOMPARE(model->pendingWork(), 1);
    QCoreApplication::processEvents();
    QCOMPARE(model->pendingWork(), 1);
    QVERIFY(!model->state().toast);
    gate->count_down();
    // The count drops only once the answer has run.
    QVERIFY(waitUntil([&] { return model->pendingWork() == 0; }));
    QCOMPARE(*model->state().toast,
             std::string("The system couldn't eject the card. Something may still be using it."));
  }

  void answersAfterTheModelIsGoneAreDropped_data() {
    QTest::addColumn<bool>("eject");
    QTest::newRow("eject") << true;
    QTest::newRow("copy check") << false;
  }
  void answersAfterTheModelIsGoneAreDropped() {
    QFETCH(bool, eject);
    makeCarrying(2);
    // Set before the run ends: its end starts a copy check of its own.
    desktop->ejectFails = true;
    jobs->parityAnswer = ParityReport{4, 10, 0, 0};
    auto gate = std::make_shared<std::latch>(1);
    std::promise<void> letGo;
    Gated& gated = eject ? desktop->gated : jobs->gated;
    gated.gate = gate;
    gated.onGone = [&letGo] { letGo.set_value(); };
    endRun(summaryOf(RunVerdict::clearCard(2)));
    if (eject) {
      model->eject();
    } else {
      const auto copies = model->destinations();
      model->compareCopiesAfterRun(copies[0], copies[1]);
    }
    model.reset();
    desktop.reset();
    jobs.reset();
    gate->count_down();
    letGo.get_future().wait();          // the worker has answered and let go of the fake
    QCoreApplication::processEvents();  // the answer reaches no one; nothing crashes
  }

  void ejectDuringACatchUpStaysPut() {
    makeCarrying(2);
    endRun(summaryOf(RunVerdict::clearCard(2)));
    model->cardEjected();
    const auto copies = model->destinations();
    model->set(RunModel::Field::parityFill, &RunState::parityFill,
               std::optional<ParityFill>{ParityFill{copies[0], copies[1], 1, 1}});
    model->startParityFill();
    clock->advance(2);
    QCOMPARE(model->state().stage, Stage::carry);
    QVERIFY(!drives->carrying().empty());
    // planAgain after the eject, or during a catch-up: nothing.
    model->planAgain();
    QCOMPARE(model->state().stage, Stage::carry);
  }

  void autopilotEligibility() {
    makePlanned();
    CardCamera camera;
    camera.preset = *CameraPreset::withId("gopro");
    camera.model = "HERO12";
    camera.looksLikeCamera = true;
    model->set(RunModel::Field::camera, &RunState::camera, std::optional<CardCamera>{camera});
    // No serial, a volume UUID: "card:" + UUID.
    QCOMPARE(model->cameraID(), std::optional<std::string>{"card:CARD-UUID"});
    model->setRemember(true);
    RunHistory history;
    for (int i = 0; i < 2; ++i) {
      RunRecord run;
      run.verdict = RunVerdict::clearCard(1);
      run.cameraID = "card:CARD-UUID";
      history.runs.push_back(run);
    }
    store->setHistory(history);
    QVERIFY(!model->autopilotEligible());
    history.runs.push_back(history.runs.back());
    store->setHistory(history);
    QVERIFY(model->autopilotEligible());
    model->setRemember(false);
    QVERIFY(!model->autopilotEligible());
    // No offer showing: turning autopilot on does nothing.
    model->turnOnAutopilot();
    QCOMPARE(model->state().mode, RunMode::askFirst);
    QVERIFY(!model->state().toast);
  }

  void autopilotHandOff() {
    // Still planning: the ask waits; once the plan stands the carry starts and the ask is used.
    makePlanned();
    model->set(RunModel::Field::planning, &RunState::planning, true);
    model->set(RunModel::Field::camera, &RunState::camera, std::optional<CardCamera>{CardCamera{}});
    QCOMPARE(model->state().camera->looksLikeCamera, false);
    plain().thenCarry = true;
    model->continueAutopilot();
    QVERIFY(model->state().thenCarry);
    model->set(RunModel::Field::planning, &RunState::planning, false);
    // A volume that does not look like a camera: no carry, and the ask is gone.
    model->continueAutopilot();
    QVERIFY(!model->state().thenCarry);
    QVERIFY(jobs->runs.empty());
    CardCamera camera;
    camera.looksLikeCamera = true;
    model->set(RunModel::Field::camera, &RunState::camera, std::optional<CardCamera>{camera});
    model->continueAutopilot();  // asked once only
    QVERIFY(jobs->runs.empty());
    plain().thenCarry = true;
    model->continueAutopilot();
    QCOMPARE(jobs->runs.size(), 1u);
    QCOMPARE(model->state().stage, Stage::carry);
  }

  void deskLinesThroughTheModel() {
    makeCarrying(2);
    QCOMPARE(model->deskTitle(), std::string("Carrying every clip to both copies."));
    QCOMPARE(model->tipText(), QString::fromStdString(*model->tip()));
    jobs->runs[0].job.finish(std::make_exception_ptr(std::runtime_error("Input/output error")));
    QVERIFY(jobs->runs[0].job.handled());
    QCOMPARE(model->deskTitle(), std::string("The card went away."));
    // The stopped card asks with the desk's lines.
    const QVariantMap card = model->currentQuestionValue().toMap();
    QCOMPARE(card.value("question").toString(), QString("The card went away."));
    QCOMPARE(card.value("why").toString(),
             QString("Put the card back in to finish. Nothing was lost."));
  }

  void modelReleasedMidRun() {
    makeCarrying();
    Job job = jobs->runs[0].job;
    job.push(EngineEvent::file(fileEvent(1, "a", CopyCheck::ok)));
    job.push(EngineEvent::summary(summaryOf(RunVerdict::clearCard(1))));
    QVERIFY(job.handled());
    model.reset();
    job.finish();
    clock->advance(5);
    QCoreApplication::processEvents();
    QVERIFY(store->history().runs.empty());  // the end never came
  }
};

VESSIK_APP_TEST_MAIN(CarryTest)
#include "carry_test.moc"
