// The mirror model on the manual clock with the run's fakes, and end to end with the real engine
// over folders made by the test: choices, comparing, copying, the turns it gives other jobs,
// stopping, the assistant's words, notifications, and a mirror stopped part way then copied
// again.
#include "Vessik/mirror/mirror_model.hpp"

#include <QDBusConnection>
#include <QSignalSpy>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>

#include "Vessik/devices/drive_use.hpp"
#include "Vessik/foundation/demo_trace.hpp"
#include "Vessik/foundation/run_store.hpp"
#include "Vessik/foundation/sleep_assertion.hpp"
#include "Vessik/mirror/progress_throttle.hpp"
#include "Vessik/run/run_model.hpp"
#include "after_run_fakes.hpp"
#include "app_test.hpp"
#include "engine/backup/records/engine_error.hpp"
#include "engine/backup/records/run_control.hpp"
#include "engine/backup/store/manifest.hpp"
#include "engine/core/sha256.hpp"
#include "engine/vessik_engine.hpp"
#include "fake_mounts.hpp"
#include "fake_services.hpp"

using namespace vessik;
using namespace vessik::app;

namespace {

/// Holds a worker until the test lets it go.
class Gate {
 public:
  // Opening is remembered, so a worker that comes to wait() later passes straight through, and the
  // test need not know which thread gets there first. There is no closing: a second stop needs a
  // second Gate.
  void open() {
    std::lock_guard lock(mutex_);
    open_ = true;
    changed_.notify_all();
  }
  void wait() {
    std::unique_lock lock(mutex_);
    // The condition is checked again after each wake-up, since a condition variable may wake
    // without a notify.
    changed_.wait(lock, [this] { return open_; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool open_ = false;
};

// Gives no date, place or camera for any file, so the small text files the tests write as photos
// are not read for metadata.
struct NoDates : CaptureDateProvider {
  std::optional<Date> captureDate(const std::filesystem::path&) const override { return {}; }
  std::optional<std::string> place(const std::filesystem::path&) const override { return {}; }
  std::optional<CameraMake> cameraMake(const std::filesystem::path&) const override { return {}; }
};

/// Words about two drives as the test scripts them.
class WordsBrain : public agent::AgentBrain {
 public:
  // Set before the model asks, and returned as it stands; whether the words are shown is for the
  // model to decide, which is what the tests look at.
  std::string words;
  agent::AgentOutput advise(const agent::AgentFacts&, agent::AgentTask, std::stop_token) override {
    return {};
  }
  std::string mirrorWords(const agent::MirrorFacts&, std::stop_token) override { return words; }
};

/// The real engine's jobs, stopping a mirror from the engine's thread once `stopAfter` files
/// are placed.
class StoppingJobs : public ForwardingJobs {
 public:
  StoppingJobs(std::shared_ptr<EngineJobs> inner, int stopAfter)
      : ForwardingJobs(std::move(inner)), stopAfter_(stopAfter) {}
  // Passes each event on before counting it, so the model has heard of the last placed file when
  // the stop comes. The count starts at 0 in each call, so every new copy may place stopAfter_
  // files of its own, and files whose check is not ok do not count.
  MirrorSummary mirror(const MirrorPlan& plan, const std::string& jobId, std::int64_t chunkSize,
                       RunControl& control,
                       const std::function<void(const EngineEvent&)>& events) override {
    int placed = 0;
    return inner().mirror(plan, jobId, chunkSize, control, [&](const EngineEvent& event) {
      events(event);
      if (event.kind() == EngineEvent::Kind::file &&
          event.get<EngineEvent::Kind::file>().check == CopyCheck::ok && ++placed == stopAfter_)
        control.stop();
    });
  }

 private:
  int stopAfter_;
};

// Binary, so the file holds exactly these bytes and the tests can add up sizes. The stream is a
// temporary and is closed when the statement ends, before an engine reads the file.
void put(const std::filesystem::path& file, const std::string& bytes) {
  std::filesystem::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << bytes;
}

/// Every regular file under root, relative, skipping the engine's own bookkeeping.
std::set<std::string> mediaUnder(const std::filesystem::path& root) {
  std::set<std::string> out;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    if (!entry.is_regular_file()) continue;
    const std::string rel = entry.path().lexically_relative(root).string();
    // The filter is the text ".jpg", with case: the engine's records and index drop out, and so
    // would a name ending in .JPG. The tests that write .JPG files do their own counting.
    if (rel.find(".jpg") != std::string::npos) out.insert(rel);
  }
  return out;
}

// A lacks one file of 1000 bytes and B lacks two, 2000 in all. The space, wording and direction
// tests depend on these numbers, and the assistant's accepted sentence on the folders 2024 and
// 2023, so a change here has to be carried through to them.
MirrorPlan gapsPlan() {
  MirrorPlan plan;
  plan.missingOnA = {{"2024/a.jpg", 1000, std::nullopt}};
  plan.missingOnB = {{"2023/b.jpg", 1000, std::nullopt}, {"2023/c.jpg", 1000, std::nullopt}};
  plan.filesOnA = 2;
  plan.filesOnB = 1;
  plan.bytesOnA = 2000;
  plan.bytesOnB = 1000;
  return plan;
}

}  // namespace

// The model's workers run on other threads while the clock moves only when a test advances it. A
// test therefore waits for work with waitUntil and steps the clock for anything timed, and holds a
// worker with a Gate where it has to look at a state in between.
class MirrorModelTest : public QObject {
  Q_OBJECT

  std::unique_ptr<test::TestFolders> folders;
  std::unique_ptr<test::FakeServices> fakes;
  std::unique_ptr<test::FakeMounts> mounts;
  std::unique_ptr<RunStore> store;
  std::unique_ptr<DemoTrace> trace;
  std::unique_ptr<DriveUse> driveUse;
  std::unique_ptr<SleepAssertion> sleep;
  // Queue for the assistant's words, run by hand with runAll(). It is used only while manualWords
  // is set, and services() reads that flag, so set it before the model is made.
  test::ManualBackground words;
  bool manualWords = false;

  // Hands out pointers to what init() made, so a model has to be gone before its test's fakes are.
  // Tests that need another engine change the returned copy and leave the shared fakes alone.
  MirrorModel::Services services() {
    MirrorModel::Services s;
    s.volumes = mounts->watcher.get();
    s.store = store.get();
    s.trace = trace.get();
    s.jobs = fakes->jobs;
    s.clock = &fakes->clock;
    s.sleep = sleep.get();
    s.driveUse = driveUse.get();
    s.inspector = fakes->inspector;
    s.desktop = fakes->desktop;
    s.assistant = fakes->assistant;
    if (manualWords) s.background = words.get();
    return s;
  }

  /// A model comparing Alpha and Beta, two folders of the test.
  std::unique_ptr<MirrorModel> makeModel() {
    // The constructor may already have chosen drives from the mounts or the history; setting both
    // replaces that choice. The folders are not mounts, so these tests do not depend on the mount
    // table.
    auto model = std::make_unique<MirrorModel>(services());
    model->setFirst(CopyTarget{"Alpha", folders->path("alpha")});
    model->setSecond(CopyTarget{"Beta", folders->path("beta")});
    return model;
  }

  // Zero pending work means the worker's result has reached the model, which is later than the
  // worker's function returning.
  static bool settled(const MirrorModel& model) { return model.pendingWork() == 0; }

  /// Compares and waits for the end.
  static void compared(MirrorModel& model) {
    model.compare();
    QVERIFY(test::waitUntil([&] { return settled(model); }));
  }

  std::vector<std::string> traceTexts() const {
    std::vector<std::string> out;
    for (const auto& moment : trace->moments()) out.push_back(moment.text);
    return out;
  }

  /// The real engine's jobs over folders that are all mounted.
  std::shared_ptr<EngineJobs> realJobs() {
    // The engine keeps its journal in the test's own folder and still asks the fake inspector
    // about the drives.
    return EngineJobs::of(std::make_shared<VessikEngine>(
        fakes->inspector, std::make_shared<NoDates>(), folders->path("Journal")));
  }

 private Q_SLOTS:
  // Runs before each test, so nothing carries over. The order matters: the mounts and the store
  // need the folders, and the trace keeps time by the fakes' clock.
  void init() {
    folders = std::make_unique<test::TestFolders>();
    fakes = std::make_unique<test::FakeServices>();
    mounts = std::make_unique<test::FakeMounts>(folders->path("mounts"));
    store = RunStore::load(folders->path("runs.json"));
    trace = std::make_unique<DemoTrace>(false, fakes->clock);
    trace->setOn(true);
    // Each path counts as its own drive, so marking Beta's folder says nothing about Alpha's even
    // though both lie on one disk.
    driveUse =
        std::make_unique<DriveUse>([](const std::filesystem::path& p) { return p.string(); });
    // A connection name that was never opened gives a disconnected bus, so these tests ask the
    // real system for no hold on sleep.
    sleep = std::make_unique<SleepAssertion>(QDBusConnection(QStringLiteral("no-bus")));
    fakes->jobs->comparePlan = gapsPlan();
    manualWords = false;
  }
  void cleanup() {
    // Words still queued are run while the fakes they use are alive, and do not reach the next
    // test.
    words.runAll();
    fakes.reset();
  }

  void choicesPreselectTheFirstTwoAndCompareNeedsBoth() {
    mounts->mount("Alpha", false);
    // The second drive is a card. Cards are not offered as a side of a mirror, so one drive is
    // chosen and the other place stays empty.
    mounts->mount("Card", true);
    MirrorModel one(services());
    QCOMPARE(one.state().first->label, std::string("Alpha"));
    QVERIFY(!one.state().second);
    QVERIFY(!one.canCompare());
    // Asking anyway has to change nothing: the stage stays at pick and the engine is not called.
    one.compare();
    QCOMPARE(one.state().stage, MirrorStage::pick);
    QVERIFY(fakes->jobs->comparisons.empty());

    RunHistory history;
    // Copies from the history come before mounted drives. The first has a folder of its own and is
    // taken as it is; the second belongs to a volume that is not mounted and is passed over, so
    // Alpha moves to second place.
    history.copies = {{"Desk copy", std::nullopt, std::nullopt, "/nowhere/Desk"},
                      {"Old drive", "U-Gone", "Gone", "Shoots"}};
    store->setHistory(history);
    MirrorModel two(services());
    QCOMPARE(two.state().first->label, std::string("Desk copy"));
    QCOMPARE(two.state().second->label, std::string("Alpha"));
    QVERIFY(two.canCompare());
    QCOMPARE(two.deskLine(), std::string("Mirror two drives\u2026"));
  }

  void compareThenMirrorWithTheEngine() {
    // With the fake jobs gone, services() hands out none, and the real engine's are put in below:
    // nothing in this test can be answered by a fake engine.
    fakes->jobs.reset();
    auto jobs = realJobs();
    // The sizes differ on purpose: 4 and 6 bytes go to Beta and 2 to Alpha, which makes the 12
    // bytes expected when the copy starts. same.jpg is on both sides and belongs to neither gap.
    put(folders->path("alpha/2023/b.jpg"), "bbbb");
    put(folders->path("alpha/2023/c.jpg"), "cccccc");
    put(folders->path("beta/2024/a.jpg"), "aa");
    put(folders->path("alpha/same.jpg"), "same");
    put(folders->path("beta/same.jpg"), "same");
    auto s = services();
    s.jobs = jobs;
    MirrorModel model(s);
    model.setFirst(CopyTarget{"Alpha", folders->path("alpha")});
    model.setSecond(CopyTarget{"Beta", folders->path("beta")});
    model.setShown(false);  // the sheet is hidden: the user hears when it ends

    compared(model);
    QCOMPARE(model.state().stage, MirrorStage::compared);
    QVERIFY(!model.state().reading);
    QCOMPARE(model.state().plan->missingOnA.size(), std::size_t(1));
    QCOMPARE(model.state().plan->missingOnB.size(), std::size_t(2));
    QCOMPARE(model.readyLine(), std::optional<std::string>("Copy 2 to Beta and 1 to Alpha"));
    QCOMPARE(model.deskLine(), std::string("Ready to mirror Alpha and Beta \u00B7 open"));
    const auto texts = traceTexts();
    QVERIFY(std::find(texts.begin(), texts.end(),
                      "Compared: 1 file missing on Alpha, 2 files on Beta.") != texts.end());
    QCOMPARE(model.state().explanation->source, agent::AdviceSource::rules);
    QVERIFY(!model.state().explanation->text.empty());
    QCOMPARE(fakes->desktop->posts.size(), std::size_t(1));
    const auto& note = fakes->desktop->posts[0];
    // "mirror-" is 7 characters and a UUID written with its dashes is 36.
    QVERIFY(note.id.rfind("mirror-", 0) == 0 && note.id.size() == 7 + 36);
    QCOMPARE(note.title, std::string("Compared Alpha and Beta"));
    QCOMPARE(note.body, std::string("Ready: Copy 2 to Beta and 1 to Alpha."));
    QVERIFY(note.sound);
    // Comparing wrote nothing to either drive but its index.
    QCOMPARE(mediaUnder(folders->path("alpha")),
             (std::set<std::string>{"2023/b.jpg", "2023/c.jpg", "same.jpg"}));

    model.copy();
    // The stage and the total are set inside copy(), before the worker has reported anything, so
    // the sheet has a bar to draw at once.
    QCOMPARE(model.state().stage, MirrorStage::copying);
    QCOMPARE(model.state().copying, std::optional<CopyBytes>(CopyBytes{0, 12}));
    QVERIFY(test::waitUntil([&] { return settled(model); }));
    QCOMPARE(model.state().stage, MirrorStage::done);
    QVERIFY(!model.state().copying);
    QCOMPARE(model.resultLine(),
             std::string("Alpha and Beta now hold the same files: 3 files copied and checked."));
    QCOMPARE(model.deskLine(), model.resultLine());
    QCOMPARE(mediaUnder(folders->path("beta")),
             (std::set<std::string>{"2023/b.jpg", "2023/c.jpg", "2024/a.jpg", "same.jpg"}));
    QCOMPARE(fakes->desktop->posts.size(), std::size_t(2));
    QCOMPARE(fakes->desktop->posts[1].title, std::string("Mirror done"));
    QCOMPARE(fakes->desktop->posts[1].body, model.resultLine());

    // Shown and in front: nothing is posted; the drives now match.
    model.setShown(true);
    // Both are needed to keep a notification back: the sheet shown and the application in front.
    // The count of posts stays at 2 here and goes to 3 once the sheet is hidden again, though the
    // application is still active.
    fakes->desktop->active = true;
    compared(model);
    QVERIFY(model.state().plan->isInStep());
    QCOMPARE(model.deskLine(), std::string("Alpha and Beta hold the same files"));
    // Drives in step have no gaps to explain, so the words from the first comparison must not stay
    // behind.
    QVERIFY(!model.state().explanation);
    QCOMPARE(fakes->desktop->posts.size(), std::size_t(2));
    // Either one lets the next one through.
    model.setShown(false);
    compared(model);
    QCOMPARE(fakes->desktop->posts.size(), std::size_t(3));
    QCOMPARE(fakes->desktop->posts[2].body, std::string("They already hold the same files."));
  }

  void aComparisonThatFailsGoesBackToPicking() {
    struct Case {
      std::exception_ptr error;
      std::string problem;
    } cases[] = {
        {std::make_exception_ptr(EngineError::stopped()),
         "Stopped. What I read is saved, so comparing again picks up faster."},
        {std::make_exception_ptr(EngineError::sourceMissing("/media/gone")),
         EngineError::sourceMissing("/media/gone").message()},
        {std::make_exception_ptr(std::runtime_error("disk on fire")),
         "I couldn't read both drives."},
    };
    for (const Case& c : cases) {
      // The script holds the loop's case by reference. That holds up because compared() waits for
      // the worker before the loop goes on.
      fakes->jobs->compareScript = [&](const Destination&, const Destination&, RunControl&,
                                       const auto&) -> MirrorPlan {
        std::rethrow_exception(c.error);
      };
      auto model = makeModel();
      compared(*model);
      QCOMPARE(model->state().stage, MirrorStage::pick);
      QCOMPARE(model->state().problem, std::optional(c.problem));
      QVERIFY(!model->state().stopping);
      QVERIFY(fakes->desktop->posts.empty());
      // The sheet's pick clears the sentence.
      model->reset();
      QVERIFY(!model->state().problem);
    }
  }

  void progressCrossesAtMostEveryIntervalAndAlwaysAtTheEnd() {
    // With an interval of 0.3, the report at 0.0 passes, and those at 0.1 and at exactly 0.3 are
    // held back: more than the interval has to go by, as at 0.31. The complete report at 0.32
    // passes only 0.01 later, because a bar must not stop short of its end. After it, 0.33 is held
    // back again.
    ProgressThrottle throttle(0.3);
    const MirrorProgress part{"A", 1, 10, 1, 10};
    const MirrorProgress end{"A", 10, 10, 10, 10};
    struct Step {
      double at;
      MirrorProgress progress;
      bool passes;
    } steps[] = {{0.0, part, true},  {0.1, part, false}, {0.3, part, false},
                 {0.31, part, true}, {0.32, end, true},  {0.33, part, false}};
    for (const Step& step : steps) QCOMPARE(throttle.pass(step.progress, step.at), step.passes);

    // Through the model: a flood of reports, then the last one, lands as the final report.
    Gate gate;
    fakes->jobs->compareScript = [&](const Destination& a, const Destination& b, RunControl&,
                                     const auto& progress) {
      // The loop's last report is 9,999 of 10,000, so the full count comes from the call after it
      // alone. If the throttle held that one back, the wait below would run out.
      for (int i = 0; i < 10'000; ++i) progress({"Alpha", i, 10'000, i, 10'000});
      progress({"Alpha", 10'000, 10'000, 10'000, 10'000});
      // Holds the comparison open after its last report. Once the plan is in, the reading is
      // cleared and there would be no progress left to look at.
      gate.wait();
      MirrorPlan plan = gapsPlan();
      // A script replaces the fake's own answer, so it has to put the two drives into the plan
      // itself.
      plan.a = a;
      plan.b = b;
      return plan;
    };
    auto model = makeModel();
    QSignalSpy changes(model.get(), &MirrorModel::fieldChanged);
    model->compare();
    QCOMPARE(model->state().stage, MirrorStage::comparing);
    QVERIFY(test::waitUntil(
        [&] { return model->state().reading && model->state().reading->bytesRead == 10'000; }));
    QCOMPARE(model->progress(), 1.0);
    QCOMPARE(model->deskLine(), std::string("Comparing Alpha and Beta \u00B7 100%"));
    gate.open();
    QVERIFY(test::waitUntil([&] { return settled(*model); }));
    QVERIFY(!model->state().reading);
  }

  void copyStartsOnlyWithGapsAndRoom() {
    auto model = makeModel();
    model->copy();  // no comparison yet
    QCOMPARE(model->state().stage, MirrorStage::pick);

    fakes->jobs->comparePlan = MirrorPlan{};
    compared(*model);
    // Two refusals come before the one for space: without a comparison there is no plan, and a
    // plan without gaps has nothing to copy. Neither leaves a mirror with the jobs, as the empty
    // list further down shows.
    model->copy();  // in step
    QCOMPARE(model->state().stage, MirrorStage::compared);

    fakes->jobs->comparePlan = gapsPlan();  // Alpha lacks 1000 bytes, Beta 2000
    compared(*model);
    // Beta receives 2000 bytes and 2100 are asked for, so 2099 is one byte short. The sentence
    // rounds these to 2.0 KB and 2.1 KB, which is why it can name more free space than is needed
    // and still refuse.
    fakes->inspector->free[folders->path("beta").string()] = 2099;  // needs 2100
    QVERIFY(!model->hasRoom());
    QCOMPARE(*model->roomLine(2).line,
             std::string("Beta needs 2.0 KB and has 2.1 KB free. Free up space there, or mirror "
                         "to a bigger drive."));
    model->copy();
    QCOMPARE(model->state().stage, MirrorStage::compared);
    QVERIFY(fakes->jobs->mirrors.empty());

    // The direction takes Beta's gap out of what is copied, so its lack of space no longer counts.
    // The plan handed to the engine has to be cut down as well, or Beta's files would be copied
    // all the same.
    model->setDirection(MirrorDirection::toFirst);  // Beta receives nothing now
    model->copy();
    QCOMPARE(model->state().stage, MirrorStage::copying);
    QVERIFY(test::waitUntil([&] { return settled(*model); }));
    QCOMPARE(fakes->jobs->mirrors.size(), std::size_t(1));
    QVERIFY(fakes->jobs->mirrors[0].plan.missingOnB.empty());
    QCOMPARE(fakes->jobs->mirrors[0].chunkSize, std::int64_t(8 * 1024 * 1024));
    QCOMPARE(model->state().stage, MirrorStage::done);

    // Free space that cannot be read never blocks a mirror.
    fakes->inspector->free.clear();
    compared(*model);
    model->copy();
    QCOMPARE(model->state().stage, MirrorStage::copying);
    QVERIFY(test::waitUntil([&] { return settled(*model); }));
  }

  // A drive is here only while its file system is mounted: once it is unmounted, the folder it
  // was mounted on (the computer's own disk's free space) is no drive to offer a copy to.
  void aDriveUnmountedBesideItsFolderIsNotThere() {
    const MountedVolume t7 = mounts->mount("T7", false);
    const MountedVolume t9 = mounts->mount("T9", false);
    for (const MountedVolume& drive : {t7, t9}) {
      // The fake inspector goes on answering for these paths after the unmount, as a real one
      // would for the folder left behind. The card can say "not plugged in" only by looking at the
      // mounts, not by failing to read the space.
      fakes->inspector->free[drive.url.string()] = 900'000'000;
      fakes->inspector->total[drive.url.string()] = 1'000'000'000;
    }
    MirrorModel model(services());
    QCOMPARE(model.state().second->label, std::string("T9"));
    compared(model);
    QVERIFY(model.hasRoom());
    QCOMPARE(model.card(2, 0)["freeLine"].toString(), QString("900 MB free of 1.0 GB"));
    QVERIFY(!model.card(2, 0)["roomLine"].toString().isEmpty());

    // The sheet redraws on this signal, so an unmount has to raise it without anyone asking.
    QSignalSpy changed(&model, &MirrorView::changed);
    mounts->unmount("T9");
    QVERIFY(std::filesystem::exists(t9.url));  // the mount point folder stays
    QVERIFY(changed.count() > 0);
    const QVariantMap gone = model.card(2, 0);
    QCOMPARE(gone["freeLine"].toString(), QString("not plugged in"));
    // The gauge is -1 when there is no drive to measure, which keeps it apart from 0.
    QCOMPARE(gone["gauge"].toDouble(), -1.0);
    QVERIFY(gone["roomLine"].toString().isEmpty());
    QVERIFY(!model.hasRoom());
    QVERIFY(!model.canCompare());
    // The same answers read as properties, the way the sheet's QML gets them; the main button has
    // to go away along with the drive.
    QVERIFY(!model.property("canCompare").toBool());
    QVERIFY(!model.property("buttons").toMap()["primary"].isValid());
    model.copy();
    QCOMPARE(model.state().stage, MirrorStage::compared);
    QVERIFY(fakes->jobs->mirrors.empty());

    // The plan outlives the absence: with the drive back at the same place the button returns
    // without a new comparison.
    mounts->mount("T9", false);
    QCOMPARE(model.card(2, 0)["freeLine"].toString(), QString("900 MB free of 1.0 GB"));
    QVERIFY(model.hasRoom());
    QVERIFY(model.property("buttons").toMap()["primary"].isValid());
  }

  // The turn is given when the carrying starts, not at the next tick: a job carrying already holds
  // the mirror before its first file, and one that starts midway pauses it at once.
  void aCarrierGetsItsTurnWithoutWaitingForATick() {
    Gate go;
    // Written on the worker's thread and read on the test's, hence atomic.
    std::atomic<bool> entered = false, pausedAtStart = false;
    std::atomic<int> step = 0;
    fakes->jobs->mirrorScript = [&](const MirrorPlan&, RunControl& control,
                                    const auto&) -> MirrorSummary {
      // Read before the checkpoint, which would wait until the pause is over: this shows that the
      // mirror was paused before it could do any work.
      pausedAtStart = control.flags().isPaused;
      entered = true;
      control.checkpoint();  // waits out the pause
      step = 1;
      go.wait();
      return {};
    };
    auto model = makeModel();
    compared(*model);
    // The carrier holds Beta before the copy starts. The clock is not advanced in this test, so
    // each waitingFor below comes from the call just made and not from a tick.
    driveUse->mark("FX3", {folders->path("beta")});
    model->copy();
    QCOMPARE(model->state().waitingFor, std::optional<std::string>("FX3"));
    QVERIFY(test::waitUntil([&] { return entered.load(); }));
    QVERIFY(pausedAtStart.load());
    // The worker has entered and read its flags, but step is set after the checkpoint, so 0 means
    // that no work was done under the pause.
    QCOMPARE(step.load(), 0);

    // An empty list of drives takes the carrier's mark away.
    driveUse->mark("FX3", {});
    QVERIFY(!model->state().waitingFor);
    QVERIFY(test::waitUntil([&] { return step == 1; }));
    // This time the mirror is already past its checkpoint and the carrier holds the other drive. A
    // mark on either one pauses it.
    driveUse->mark("FX3", {folders->path("alpha")});
    QCOMPARE(model->state().waitingFor, std::optional<std::string>("FX3"));
    driveUse->mark("FX3", {});
    go.open();
    QVERIFY(test::waitUntil([&] { return settled(*model); }));
    QCOMPARE(model->state().stage, MirrorStage::done);
  }

  // The drive record holds the drives the copying writes to while it copies, and only then: a
  // drive that lacks nothing is only read.
  void theDrivesItWritesAreOnRecordWhileItCopies() {
    // Alpha now lacks nothing and is only read from, so it must not be recorded as written.
    fakes->jobs->comparePlan.missingOnA.clear();
    Gate go;
    std::atomic<bool> entered = false;
    fakes->jobs->mirrorScript = [&](const MirrorPlan&, RunControl&, const auto&) -> MirrorSummary {
      entered = true;
      go.wait();
      return {};
    };
    auto model = makeModel();
    compared(*model);
    QVERIFY(!driveUse->mirrorWrites(folders->path("beta")));
    QSignalSpy changes(driveUse.get(), &DriveUse::mirroringChanged);
    model->copy();
    // On record as soon as copy() returns, before the worker is known to have started; otherwise
    // another job could take the drive in between.
    QVERIFY(driveUse->mirrorWrites(folders->path("beta")));
    QVERIFY(!driveUse->mirrorWrites(folders->path("alpha")));
    QVERIFY(test::waitUntil([&] { return entered.load(); }));
    go.open();
    QVERIFY(test::waitUntil([&] { return settled(*model); }));
    QCOMPARE(model->state().stage, MirrorStage::done);
    QVERIFY(!driveUse->mirrorWrites(folders->path("beta")));
    // One change when the copying begins and one when it ends.
    QCOMPARE(changes.count(), 2);
  }

  void aCarrierPausesTheMirrorUntilItEndsAndStopStillEndsIt() {
    // The first gate holds the worker until the pause is in place, the second until the stop has
    // been asked for. Without them the worker could pass a checkpoint before the test has set up
    // what it should meet there.
    Gate first, second;
    std::atomic<int> step = 0;
    std::atomic<bool> pausedSeen = false;
    fakes->jobs->mirrorScript = [&](const MirrorPlan&, RunControl& control,
                                    const auto&) -> MirrorSummary {
      first.wait();
      pausedSeen = control.flags().isPaused;
      control.checkpoint();  // waits out the pause
      step = 1;
      second.wait();
      control.checkpoint();  // paused again, then stopped
      step = 2;
      return {};
    };
    auto model = makeModel();
    compared(*model);
    model->copy();
    QVERIFY(model->turnTimerRunning());

    driveUse->mark("FX3", {folders->path("beta")});
    // The turn is looked at again on a timer of the manual clock, and each advance of a second
    // gives it its tick.
    fakes->clock.advance(1.0);
    QCOMPARE(model->state().waitingFor, std::optional<std::string>("FX3"));
    QCOMPARE(model->deskLine(), std::string("Mirror paused while FX3 is carried"));
    // A second carrier joins on the other drive while the first still holds Beta. Keeping the
    // first name stops the desk line from switching back and forth.
    driveUse->mark("Catch-up", {folders->path("alpha")});
    fakes->clock.advance(1.0);  // the first name seen stays
    QCOMPARE(model->state().waitingFor, std::optional<std::string>("FX3"));
    first.open();
    QVERIFY(test::waitUntil([&] { return pausedSeen.load(); }));
    QCOMPARE(step.load(), 0);

    driveUse->mark("FX3", {});
    fakes->clock.advance(1.0);
    QVERIFY(!model->state().waitingFor);
    QVERIFY(test::waitUntil([&] { return step == 1; }));

    driveUse->mark("FX3", {folders->path("alpha")});
    fakes->clock.advance(1.0);
    QCOMPARE(model->state().waitingFor, std::optional<std::string>("FX3"));
    // The stop comes while the mirror is paused and the worker is held at the second gate, so
    // stopping can be seen as a state of its own before the work ends.
    model->stop();
    QVERIFY(model->state().stopping);
    second.open();
    QVERIFY(test::waitUntil([&] { return settled(*model); }));
    // Still 1: the checkpoint left by throwing instead of waiting out the pause, so the line that
    // sets 2 was not reached. A stop has to win over a pause, or a mirror behind a long carry
    // could not be ended.
    QCOMPARE(step.load(), 1);
    QCOMPARE(model->state().stage, MirrorStage::compared);
    QCOMPARE(model->state().problem, std::optional<std::string>("Stopped."));
    QVERIFY(!model->state().stopping);
    QVERIFY(fakes->desktop->posts.size() == 1);  // the comparison's only

    // The next tick finds the mirror over and ends the timer.
    fakes->clock.advance(1.0);
    QVERIFY(!model->turnTimerRunning());
    QVERIFY(!model->state().waitingFor);
  }

  // A receiving drive that goes in the middle of the mirror (its folder no longer where it was)
  // ends it with words that name the drive, say nothing was lost and what to do.
  void aDriveThatGoesMidMirrorIsNamedWithWhatToDo() {
    namespace fs = std::filesystem;
    const fs::path t7 = folders->path("t7");
    const fs::path t2 = folders->path("t2");
    fs::create_directories(t2);
    for (int i = 1; i <= 3; ++i)
      put(t7 / ("C" + std::to_string(i) + ".JPG"), "clip " + std::to_string(i));
    EngineHooks hooks;
    // Called once a chunk is written: the folder is moved away under the engine in the middle of
    // its work, like a drive pulled out. A later call finds nothing left to move, and the error
    // code takes that failure without throwing.
    hooks.afterChunk = [&](const std::string&) {
      std::error_code error;
      fs::rename(t2, folders->path("t2-gone"), error);
    };
    auto s = services();
    s.jobs = EngineJobs::of(std::make_shared<VessikEngine>(
        fakes->inspector, std::make_shared<NoDates>(), folders->path("Journal"), hooks));
    MirrorModel mirror(s);
    mirror.setFirst(CopyTarget{"T7", t7});
    mirror.setSecond(CopyTarget{"T2", t2});
    compared(mirror);
    QCOMPARE(mirror.state().plan->missingOnB.size(), std::size_t(3));
    mirror.copy();
    QVERIFY(test::waitUntil([&] { return settled(mirror); }));
    // Back to compared and not to pick, so the plan is kept and the copy can be started again once
    // the drive returns.
    QCOMPARE(mirror.state().stage, MirrorStage::compared);
    QCOMPARE(mirror.state().problem,
             std::optional<std::string>(
                 "T2 went missing mid-mirror. Plug it back in and copy again; nothing was lost."));
  }

  // A run of a card onto T7, started from the window while the mirror copies the card's files from
  // T9 to T7, waits with words on screen until the mirror has stopped with what it placed on T7's
  // records; the run then finds those files there, the mirror goes on once the run ends and finds
  // the run's files by their bytes. Each card file is on T7 once, recorded once.
  void aRunBesideTheMirrorStartsOnceTheMirrorHasStoppedWithItsFilesOnRecord() {
    namespace fs = std::filesystem;
    const fs::path card = folders->path("card");
    const fs::path t7 = folders->path("t7");
    const fs::path t9 = folders->path("t9");
    fs::create_directories(t7);
    fs::create_directories(t9);
    // More files than a batch of the mirror holds (256): it stops with a batch placed.
    const int count = 260;
    // Adding 1000 gives the names the same length, C1001 to C1260, and the number inside makes
    // each file's bytes different, so a match by bytes finds one file and no other.
    for (int i = 1; i <= count; ++i)
      put(card / "DCIM/100CAM" / ("C" + std::to_string(1000 + i) + ".JPG"),
          "clip " + std::to_string(i) + std::string(300, 'x'));
    // Runs the real engine from start to end on the test's own thread, with a journal apart from
    // the mirror's. It is used twice: to back the card up to T9 first, and later as the run onto
    // T7.
    const auto runOnto = [&](const Destination& copy) {
      const RunRequest request(card, {copy}, 1,
                               CameraProfile("Camera", "", "{yyyy}", "", CameraPreset::other()),
                               RunRequest::newJobId(), 1 << 20, "UTC");
      RunControl control;
      return VessikEngine(fakes->inspector, std::make_shared<NoDates>(),
                          folders->path("RunJournal"))
          .perform(request, control, [](const EngineEvent&) {});
    };
    QCOMPARE(runOnto({1, "T9", t9}).copied, count);  // an earlier backup of the card

    // The mirror is held once its first batch is written, so the run comes in the middle of it.
    Gate go;
    std::atomic<bool> batchWritten = false;
    EngineHooks hooks;
    // The first call marks the batch as written and blocks the engine there; exchange gives back
    // true from then on, so later calls go through. It returns false each time, so no sync is made
    // to fail.
    hooks.failSync = [&](int) {
      if (!batchWritten.exchange(true)) go.wait();
      return false;
    };
    auto s = services();
    s.jobs = EngineJobs::of(std::make_shared<VessikEngine>(
        fakes->inspector, std::make_shared<NoDates>(), folders->path("Journal"), hooks));
    MirrorModel mirror(s);
    // T7 is the first drive and so side A: what the mirror copies from T9 is found under
    // missingOnA and copiedToA.
    mirror.setFirst(CopyTarget{"T7", t7});
    mirror.setSecond(CopyTarget{"T9", t9});
    compared(mirror);
    QCOMPARE(mirror.state().plan->missingOnA.size(), std::size_t(count));
    mirror.copy();
    QVERIFY(test::waitUntil([&] { return batchWritten.load(); }));

    RunModel::Services runServices =
        fakes->services(store.get(), nullptr, nullptr, nullptr, trace.get());
    runServices.sleep = sleep.get();
    // The run and the mirror share this one record of drives, and it is where they learn of each
    // other.
    runServices.driveUse = driveUse.get();
    RunModel run(runServices);
    MountedVolume cardVolume;
    cardVolume.url = card;
    cardVolume.name = "card";
    cardVolume.isCard = true;
    // The run's state is filled in by hand up to its plan, as the test is about what happens from
    // carry() on.
    run.set(RunModel::Field::card, &RunState::card, std::optional<MountedVolume>{cardVolume});
    CopyTarget target;
    target.label = "T7";
    target.url = t7;
    run.set(RunModel::Field::targets, &RunState::targets, std::vector<CopyTarget>{target});
    run.setCopyCount(1);
    run.setStage(Stage::plan);
    PlanReport report;
    report.media = count;
    run.set(RunModel::Field::report, &RunState::report, std::optional<PlanReport>{report});
    run.setRemember(false);

    run.carry();
    QCOMPARE(run.state().stage, Stage::carry);
    QVERIFY(mirror.state().waitingFor);
    // The run shows its carry stage at once, yet no job has gone to the engine: it is waiting for
    // the mirror, which is still held in the middle of its batch.
    QVERIFY(fakes->jobs->runs.empty());
    QCOMPARE(run.state().progressLine,
             std::optional<std::string>("Waiting for the mirror to finish writing to T7. I'll go "
                                        "on as soon as it's done."));
    go.open();
    QVERIFY(test::waitUntil([&] { return !fakes->jobs->runs.empty(); }));
    // Started once the mirror stopped, every file it placed on T7's records.
    QCOMPARE(mirror.state().stage, MirrorStage::copying);
    QCOMPARE(Manifest::load(t7).entries.size(), std::size_t(256));
    QVERIFY(!run.state().progressLine ||
            run.state().progressLine->find("mirror") == std::string::npos);

    // The run's engine job, as the window's runs it: the mirror's files are there already.
    const RunSummary carried = runOnto({1, "T7", t7});
    QCOMPARE(carried.alreadyPresent, 256);
    QCOMPARE(carried.copied, count - 256);
    const auto& job = fakes->jobs->runs.back();
    job.push(EngineEvent::copyDone());
    job.push(EngineEvent::summary(carried));
    job.finish();
    QVERIFY(test::waitUntil([&] { return run.state().stage != Stage::carry; }));
    fakes->clock.advance(1.2);  // the run's end is told on the clock
    QVERIFY(test::waitUntil([&] { return settled(mirror); }));
    // Neither holds a drive once both have ended: the mirror ends on its own thread.
    QVERIFY(test::waitUntil([&] { return driveUse->carrying().empty(); }));
    QCOMPARE(mirror.state().stage, MirrorStage::done);
    // 256 and not 260: the last 4 files were put there by the run, and the mirror went on, found
    // their bytes on T7 and did not copy them again.
    QCOMPARE(mirror.state().summary->copiedToA, 256);

    // Each card file once on T7, each recorded once with its bytes.
    std::map<std::string, std::string> onT7;
    for (const auto& entry : fs::recursive_directory_iterator(t7)) {
      const std::string name = entry.path().filename().string();
      // Leaves out hidden files and the manifest, which are the engine's own and not from the
      // card.
      if (!entry.is_regular_file() || name.front() == '.' || name == Manifest::fileName) continue;
      std::ifstream in(entry.path(), std::ios::binary);
      onT7[entry.path().lexically_relative(t7).string()] =
          std::string(std::istreambuf_iterator<char>(in), {});
    }
    QCOMPARE(onT7.size(), std::size_t(count));
    // Checked both ways: every record needs a file with the recorded hash, and every file needs
    // exactly one record. A file without a record is read from the map as 0 and fails the last
    // comparison.
    std::map<std::string, int> recorded;
    for (const ManifestEntry& entry : Manifest::load(t7).entries) {
      ++recorded[entry.path];
      QVERIFY2(onT7.contains(entry.path), entry.path.c_str());
      QCOMPARE(sha256Hex(onT7[entry.path]), entry.sha256);
    }
    for (const auto& [path, bytes] : onT7) QCOMPARE(recorded[path], 1);
  }

  // The engine's mirror waits for another writer of Beta's records, as a job's lock wait does: the
  // desk names the holder and the drive while it waits, and Stop ends the wait and the mirror.
  void aWaitForAnotherWriterShowsUntilStopEndsIt() {
    fakes->jobs->mirrorScript = [&](const MirrorPlan&, RunControl& control,
                                    const auto&) -> MirrorSummary {
      const LockWait wait{folders->path("beta") / "vessik-manifest.json", 4242, "vessik-engine",
                          "process 4242 (job x)"};
      control.lockWaitBegins(wait);
      try {
        // Keeps waiting in short steps, each of which can be ended by a stop. The stop arrives as
        // an exception; the wait is closed before it is thrown on, so that the desk line goes away
        // and the model still learns of the stop.
        for (;;) control.pauseOrStop(std::chrono::milliseconds(100));
      } catch (...) {
        control.lockWaitEnds(wait);
        throw;
      }
    };
    auto model = makeModel();
    compared(*model);
    model->copy();
    QVERIFY(test::waitUntil([&] { return model->state().writerWait.has_value(); }));
    // The drive's name is found from the path of the records, which lies under Beta. The holder is
    // shown by program and process number, without the job.
    QCOMPARE(model->deskLine(),
             std::string("Mirror waiting for vessik-engine (process 4242) to finish writing to "
                         "Beta"));
    model->stop();
    QVERIFY(test::waitUntil([&] { return settled(*model); }));
    QCOMPARE(model->state().stage, MirrorStage::compared);
    QCOMPARE(model->state().problem, std::optional<std::string>("Stopped."));
    QVERIFY(!model->state().writerWait);
  }

  void theAssistantsWordsLandOnlyOnTheSamePlan() {
    // Set before any model is made, so the assistant's words wait in the queue until the test runs
    // them.
    manualWords = true;
    test::LogCatcher log;
    struct Case {
      const char* name;
      std::optional<std::string> brainWords;  // none: rules only
      bool resetFirst;
      agent::AdviceSource source;
      bool fromBrain;
      std::string verdict;  // the trace's last "mirror.words" moment; "" for none
    } cases[] = {
        {"rules only", std::nullopt, false, agent::AdviceSource::rules, false, ""},
        {"accepted", "Alpha lacks a file from 2024, and Beta lacks 2 files from 2023.", false,
         agent::AdviceSource::model, true, "Passed the guard: Vessik says the model's words."},
        {"rejected", "Beta lacks 999 files.", false, agent::AdviceSource::rules, false,
         "Guard threw the model's words out"},
        {"late", "Alpha lacks a file from 2024, and Beta lacks 2 files from 2023.", true,
         agent::AdviceSource::rules, false, "Passed the guard"},
    };
    for (const Case& c : cases) {
      std::shared_ptr<WordsBrain> brain;
      if (c.brainWords) {
        brain = std::make_shared<WordsBrain>();
        brain->words = *c.brainWords;
      }
      fakes->assistant->brain = brain;
      // The trace and the log are shared by all cases, so what the last case left has to go first.
      trace->setMoments({});
      log.lines.clear();
      auto model = makeModel();
      model->compare();
      // Waits for the stage and not for the end of all work, since the words are still in the
      // queue and nothing runs them yet.
      QVERIFY(test::waitUntil([&] { return model->state().stage == MirrorStage::compared; }));
      // The rules' words stand at once.
      const auto rules = model->state().explanation;
      QVERIFY2(rules && rules->source == agent::AdviceSource::rules, c.name);
      QCOMPARE(words.waiting(), std::size_t(1));
      // The reset gives up the plan the words were asked for. They still pass the guard when they
      // come, as the trace shows, but the rules' text stays.
      if (c.resetFirst) model->reset();
      words.runAll();
      QVERIFY(test::waitUntil([&] { return settled(*model); }));
      QVERIFY2(model->state().explanation->source == c.source, c.name);
      if (c.fromBrain)
        QCOMPARE(model->state().explanation->text, *c.brainWords);
      else
        QCOMPARE(model->state().explanation->text, rules->text);
      std::string verdict;
      for (const auto& m : trace->moments()) {
        if (m.text.find("explains the gaps") != std::string::npos) QVERIFY(c.brainWords);
        if (m.text.find("guard") != std::string::npos || m.text.find("Guard") != std::string::npos)
          verdict = m.text;
      }
      // The expected verdict is compared as a beginning, so a case can leave off what the trace
      // says after it.
      QVERIFY2(verdict.rfind(c.verdict, 0) == 0, c.name);
      const bool logged = std::any_of(log.lines.begin(), log.lines.end(), [](const auto& l) {
        return l.rfind("mirror words: ", 0) == 0;
      });
      // Words thrown out by the guard are logged; words that come late are not, as nothing is
      // wrong with them.
      QCOMPARE(logged, std::string(c.name) == "rejected");
    }
  }

  void aMirrorStoppedPartWayThenCopiedAgainPlacesEachFileOnce() {
    // Sizes from 100 to 105 bytes make the six files differ, so none can be taken for another by
    // its bytes.
    for (int i = 0; i < 6; ++i)
      put(folders->path("alpha/shoot/f" + std::to_string(i) + ".jpg"), std::string(100 + i, 'x'));
    auto s = services();
    s.jobs = std::make_shared<StoppingJobs>(realJobs(), 2);
    MirrorModel model(s);
    model.setFirst(CopyTarget{"Alpha", folders->path("alpha")});
    model.setSecond(CopyTarget{"Beta", folders->path("beta")});
    // put() made Alpha's folder along the way; Beta gets no files, so its folder is made here.
    std::filesystem::create_directories(folders->path("beta"));
    compared(model);
    QCOMPARE(model.state().plan->missingOnB.size(), std::size_t(6));

    model.copy();
    QVERIFY(test::waitUntil([&] { return settled(model); }));
    QCOMPARE(model.state().stage, MirrorStage::compared);
    QCOMPARE(model.state().problem, std::optional<std::string>("Stopped."));
    QCOMPARE(mediaUnder(folders->path("beta")).size(), std::size_t(2));
    // The plan shrinks by what was placed, 6 - 2 = 4, without a new comparison, and the next copy
    // goes on from there. The count of files on Alpha stays at 6.
    QCOMPARE(model.state().plan->missingOnB.size(), std::size_t(4));
    QCOMPARE(model.readyLine(), std::optional<std::string>("Copy 4 to Beta"));
    QCOMPARE(model.state().plan->filesOnA, 6);

    // Copied again (stopping again after two), then a third time to the end.
    model.copy();
    QVERIFY(test::waitUntil([&] { return settled(model); }));
    QCOMPARE(model.state().plan->missingOnB.size(), std::size_t(2));
    // Two files are left, and the stop is asked for as the second one is placed. Nothing remains
    // to be stopped by then, so the mirror ends as done.
    model.copy();
    QVERIFY(test::waitUntil([&] { return settled(model); }));
    QCOMPARE(model.state().stage, MirrorStage::done);
    std::set<std::string> expected;
    for (int i = 0; i < 6; ++i) expected.insert("shoot/f" + std::to_string(i) + ".jpg");
    QCOMPARE(mediaUnder(folders->path("beta")), expected);
  }

  void aModelGoneMidWorkDropsWhatTheWorkerReports() {
    Gate gate;
    std::atomic<bool> ended = false;
    fakes->jobs->compareScript = [&](const Destination&, const Destination&, RunControl& control,
                                     const auto& progress) -> MirrorPlan {
      gate.wait();
      progress({"Alpha", 1, 2, 1, 2});
      // Tells whether destroying the model asked the worker to stop. If it did not, the wait at
      // the end of the test would run out.
      ended = control.stopped();
      return gapsPlan();
    };
    auto model = makeModel();
    model->compare();
    // The model goes while the worker is held at the gate, so the progress and the plan that
    // follow are reported to a model that no longer exists.
    model = nullptr;
    gate.open();
    QVERIFY(test::waitUntil([&] { return ended.load(); }));
    // Delivers whatever the worker queued for the test's thread; a call that still reached for the
    // old model would show itself here.
    QCoreApplication::processEvents();
  }
};

VESSIK_APP_TEST_MAIN(MirrorModelTest)
#include "mirror_model_test.moc"
