// The library-notes queue with a fake describer, a scripted brain, a fake desktop and a manual
// clock; notes folders are written for real into temporary folders.
#include "Vessik/run/notes_worker.hpp"

#include <QSignalSpy>
#include <fstream>
#include <thread>

#include "Vessik/foundation/demo_trace.hpp"
#include "after_run_fakes.hpp"
#include "app_test.hpp"
#include "engine/core/thread_priority.hpp"
#include "engine/notes/notes_folder.hpp"
#include "engine/notes/shoot.hpp"
#include "engine/notes/summaries.hpp"
#include "fake_services.hpp"

using namespace vessik;
using namespace vessik::app;
using namespace vessik::app::test;
using Kind = NotesState::Kind;

namespace {

// The parent folders are made first, since ofstream creates a file but never its directories.
void touch(const std::filesystem::path& file) {
  std::filesystem::create_directories(file.parent_path());
  std::ofstream(file) << "x";
}

}  // namespace

// Work given to `background` waits until a test calls runOne() or runAll(), so a test can check
// the state between enqueueing a job and running it. Time moves only when a test advances `clock`.
class NotesWorkerTest : public QObject {
  Q_OBJECT

  std::unique_ptr<TestFolders> folders;
  // The clock comes before the trace and the worker because both are built on it without owning
  // it. Members are destroyed in reverse, so the worker goes first.
  std::unique_ptr<ManualClock> clock;
  std::shared_ptr<NotingDescriber> describer;
  std::shared_ptr<FakeDesktop> desktop;
  ManualBackground background;
  // Every keep-awake call in order: true to hold with its reason, false to let go.
  std::vector<std::pair<bool, std::string>> awake;
  std::unique_ptr<DemoTrace> trace;
  std::unique_ptr<NotesWorker> worker;

  /// A worker whose removable root is <tmp>/mnt, with a mount table that lists `mounted` only.
  void makeWorker(const std::vector<std::string>& mounted = {}) {
    const auto root = folders->root();
    std::ofstream table(root / "mountinfo");
    int id = 30;
    // Each line has the layout of Linux's mountinfo. For "B" it reads "30 1 8:17 / <tmp>/mnt/B
    // rw,relatime - ext4 /dev/sdb1 rw", where the fifth field is the mount point. With no drives
    // the table is an empty file, so nothing under mnt counts as mounted.
    for (const auto& drive : mounted)
      table << id++ << " 1 8:17 / " << (root / "mnt" / drive).string()
            << " rw,relatime - ext4 /dev/sdb1 rw\n";
    // Closing flushes the table to disk before MountRoots is given its path.
    table.close();
    NotesWorker::Services services;
    services.describer = describer;
    services.desktop = desktop;
    services.background = background.get();
    services.keepAwake = [this](bool hold, const std::string& reason) {
      awake.emplace_back(hold, reason);
    };
    services.trace = trace.get();
    services.clock = clock.get();
    services.mountRoots = std::make_shared<MountRoots>(
        std::vector<std::filesystem::path>{root / "mnt"}, root / "mountinfo");
    worker = std::make_unique<NotesWorker>(std::move(services));
  }

  /// A copy folder with these files, on the system disk (not under the removable root).
  NotesCopy copyIn(const std::string& folder, const std::string& label,
                   std::vector<std::string> paths) {
    const auto root = folders->path(folder);
    for (const auto& path : paths) touch(root / path);
    return {label, root, std::move(paths), {}};
  }

  // Without a brain the job gets a default agent and no model name, and the day summaries come
  // from the rules. With one, the agent wraps the scripted brain and the name is "Ollama".
  std::shared_ptr<NotesJob> job(std::vector<NotesCopy> copies,
                                std::shared_ptr<ScriptedBrain> brain = nullptr) {
    auto made =
        std::make_shared<NotesJob>(std::move(copies), std::map<std::string, std::string>{},
                                   brain ? agent::VessikAgent(brain) : agent::VessikAgent(),
                                   brain ? std::optional<std::string>("Ollama") : std::nullopt);
    return made;
  }

 private Q_SLOTS:
  // Everything is built anew for each test. The trace needs the clock, and makeWorker() comes last
  // because it hands the worker all the other fakes.
  void init() {
    folders = std::make_unique<TestFolders>();
    clock = std::make_unique<ManualClock>();
    describer = std::make_shared<NotingDescriber>();
    desktop = std::make_shared<FakeDesktop>();
    awake.clear();
    trace = std::make_unique<DemoTrace>(false, *clock);
    makeWorker();
  }
  // Work left by a test runs while the worker it belongs to still exists. Then the worker goes
  // before the trace, to which it holds a raw pointer.
  void cleanup() {
    background.runAll();
    worker.reset();
    trace.reset();
  }

  // enqueue() starts the first job at once: it shows 0 of 3 before any background work has run,
  // while the second stays queued. One runOne() carries a whole job to its end, and that end
  // starts the next.
  void oneJobAtATimeWithTheStatusLine() {
    auto first = job({copyIn("a", "A", {"2024/a1.jpg", "2024/a2.jpg", "2024/a3.jpg"})});
    auto second = job({copyIn("b", "B", {"b1.jpg"})});
    worker->enqueue(first);
    worker->enqueue(second);
    QCOMPARE(worker->jobs().size(), 2u);
    QCOMPARE(first->state(), NotesState::working(0, 3, NotesState::Phase::looking));
    QCOMPARE(second->state().kind, Kind::queued);
    QCOMPARE(worker->statusLine(),
             std::optional<std::string>("Writing library notes on A \u00B7 0 of 3 \u00B7 1 more "
                                        "waiting"));
    QCOMPARE(background.waiting(), 1u);  // the second waits for the first
    QCOMPARE(awake.size(), 1u);
    QCOMPARE(awake[0], std::make_pair(true, std::string("Vessik is writing library notes")));

    background.runOne();
    QCOMPARE(first->state().kind, Kind::done);
    QCOMPARE(first->state().result.drives, std::vector<std::string>{"A"});
    QCOMPARE(first->state().result.files, 3);
    QCOMPARE(first->state().result.looked, 3);
    QCOMPARE(first->state().result.shoots, 1);
    QCOMPARE(first->state().result.folder, folders->path("a") / "Vessik Notes");
    QVERIFY(std::filesystem::exists(folders->path("a") / "Vessik Notes" / "CONTEXT.md"));
    // The second started when the first ended; the keep-awake stayed held between them.
    QCOMPARE(worker->jobs().size(), 1u);
    QCOMPARE(second->state().kind, Kind::working);
    background.runAll();
    QCOMPARE(second->state().kind, Kind::done);
    QVERIFY(worker->jobs().empty());
    QVERIFY(!worker->statusLine());
    // Two calls for two jobs: one hold when the first started and one release after the last. A
    // release between the jobs would have made four.
    QCOMPARE(awake.size(), 2u);
    QCOMPARE(awake[1].first, false);
  }

  // Tools let time move only once no job is pending: a job counts from its start until its end
  // has run here, whether it finished or failed; a job waiting its turn does not count.
  void aJobIsPendingWorkUntilItsEndHasRun() {
    auto finished = job({copyIn("a", "A", {"1.jpg"})});
    // This folder is never created, so the job fails at its first copy and shows that a failure
    // also ends the count.
    auto failed = job({NotesCopy{"Gone", folders->path("gone"), {"1.jpg"}, {}}});
    worker->enqueue(finished);
    worker->enqueue(failed);
    QCOMPARE(worker->pendingWork(), 1);
    background.runOne();
    QCOMPARE(finished->state().kind, Kind::done);
    // Still 1, though the first job is over: its count was dropped and the second, which started
    // in its place, was added.
    QCOMPARE(worker->pendingWork(), 1);
    background.runOne();
    QCOMPARE(failed->state().kind, Kind::failed);
    QCOMPARE(worker->pendingWork(), 0);
  }

  // The looks start threads of their own: they and the job's thread run below the window, whose
  // thread keeps its priority.
  void notesRunBelowTheWindowsPriority() {
    const ThreadPriority window = thisThreadPriority();
    std::optional<ThreadPriority> working, looking;
    // Runs inside the describer, on the job's own thread. The extra thread stands for those the
    // looks start, and shows that they take over the lowered priority. It is joined before
    // `looking` is read.
    describer->during = [&] {
      working = thisThreadPriority();
      std::thread([&] { looking = thisThreadPriority(); }).join();
    };
    NotesWorker::Services services;
    services.describer = describer;
    services.desktop = desktop;
    // A real pool replaces the manual background here, because work run by hand would stay on the
    // test's thread and could not show a different priority.
    services.background = threadPool("notes");
    services.keepAwake = [](bool, const std::string&) {};
    services.clock = clock.get();
    NotesWorker real(std::move(services));
    real.enqueue(job({copyIn("a", "A", {"1.jpg"})}));
    // Waits for both the empty queue and the end of the pending work, so the job's thread has
    // finished writing the two captured values before they are read.
    QVERIFY(test::waitUntil([&] { return real.jobs().empty() && real.pendingWork() == 0; }));
    QVERIFY(working && looking);
    QCOMPARE(working->nice, backgroundNice);
    QCOMPARE(looking->nice, backgroundNice);
    // 2 << 13 | 7 is 16391: Linux keeps the I/O class above bit 13 and the level below it.
    QCOMPARE(working->io, 2 << 13 | 7);  // best effort, the lowest level
    QCOMPARE(looking->io, working->io);
    QCOMPARE(thisThreadPriority().nice, window.nice);
    QCOMPARE(thisThreadPriority().io, window.io);
  }

  void progressFromTheFirstCopyOnly() {
    auto made = job({copyIn("a", "A", {"1.jpg", "2.jpg"}), copyIn("b", "B", {"1.jpg", "2.jpg"})});
    std::vector<NotesState> seen;
    // Connected before enqueue(), because the first state, 0 of 2, is set inside that call.
    connect(made.get(), &NotesJob::stateChanged, this, [&] { seen.push_back(made->state()); });
    worker->enqueue(made);
    background.runAll();
    // Both copies hold the same two files, yet looking counts 0, 1, 2 of 2 just once, and writing
    // follows at 0 of 1. If the second copy reported its own looks, the count would jump back for
    // the user.
    const std::vector<NotesState> expected = {
        NotesState::working(0, 2, NotesState::Phase::looking),
        NotesState::working(1, 2, NotesState::Phase::looking),
        NotesState::working(2, 2, NotesState::Phase::looking),
        NotesState::working(0, 1, NotesState::Phase::writing),
    };
    QCOMPARE(std::vector<NotesState>(seen.begin(), seen.begin() + 4), expected);
    QCOMPARE(seen.back().kind, Kind::done);
    QCOMPARE(seen.back().result.drives, (std::vector<std::string>{"A", "B"}));
    // The second copy was handed the first copy's notes.
    QCOMPARE(describer->requests.size(), 2u);
    // Two known notes, one for each file of the first copy, so the second copy can reuse them.
    QCOMPARE(describer->requests[1].known.size(), 2u);
  }

  // Each step lays out the Hand back column again: a copy of thousands of files tells its
  // progress in hundredths, never file by file, and still ends at its last file.
  void aLongCopysProgressComesInHundredths() {
    std::vector<std::string> paths;
    // With 450 files a hundredth is 4.5 files. Telling every whole percent gives 101 states
    // counting 0, and telling every fifth file gives 91; both lie within the limits below, whereas
    // file by file would give 451.
    for (int i = 0; i < 450; ++i) paths.push_back("2024/" + std::to_string(i) + ".jpg");
    auto made = job({copyIn("a", "A", paths)});
    std::vector<NotesState> looking;
    connect(made.get(), &NotesJob::stateChanged, this, [&] {
      if (made->state().kind == Kind::working &&
          made->state().phase == NotesState::Phase::looking) {
        looking.push_back(made->state());
      }
    });
    worker->enqueue(made);
    background.runAll();
    QCOMPARE(made->state().kind, Kind::done);
    QVERIFY(looking.size() >= 90);
    QVERIFY(looking.size() <= 102);
    // The last state must be the full count, even when the final step is shorter than the others.
    QCOMPARE(looking.back(), NotesState::working(450, 450, NotesState::Phase::looking));
  }

  // Both copies hold the same picture, so they share one day. The brain is asked once, and the
  // summaries read back from the two folders must be equal.
  void aDayOnTwoCopiesIsWordedOnce() {
    auto brain = std::make_shared<ScriptedBrain>();
    brain->onShoot = [](const agent::ShootFacts&) { return "The pictures show a beach."; };
    auto made = job({copyIn("a", "A", {"1.jpg"}), copyIn("b", "B", {"1.jpg"})}, brain);
    worker->enqueue(made);
    background.runAll();
    QCOMPARE(brain->shootsWorded.load(), 1);
    const auto a = LibraryNotes::readSummaries(folders->path("a"));
    const auto b = LibraryNotes::readSummaries(folders->path("b"));
    QCOMPARE(a.size(), 1u);
    QCOMPARE(a, b);
    // The expected count is taken from what was stored: 1 if the summary is marked as the agent's,
    // 0 if the rules wrote it. The test therefore doesn't depend on whether the brain's sentence
    // was kept.
    QCOMPARE(made->state().result.byAgent, a.begin()->second.by == "agent" ? 1 : 0);
  }

  void aStoredMatchingSummaryIsKept() {
    auto copy = copyIn("a", "A", {"1.jpg"});
    // A first job words the day; a second finds its hash unchanged on the drive.
    auto brain = std::make_shared<ScriptedBrain>();
    brain->onShoot = [](const agent::ShootFacts&) { return "The pictures show a beach."; };
    worker->enqueue(job({copy}, brain));
    background.runAll();
    const auto before = LibraryNotes::readSummaries(copy.root);
    QCOMPARE(brain->shootsWorded.load(), 1);
    // The same brain serves both jobs, so its counter adds up over them: still 1 after the second
    // job means it wasn't asked again.
    auto again = job({copy}, brain);
    worker->enqueue(again);
    background.runAll();
    QCOMPARE(brain->shootsWorded.load(), 1);
    QCOMPARE(LibraryNotes::readSummaries(copy.root), before);
    // A kept summary counts in the new job's result just as a fresh one does, by the author stored
    // with it.
    QCOMPARE(again->state().result.byAgent, before.begin()->second.by == "agent" ? 1 : 0);
  }

  void noBrainNoWordsMoments() {
    // The trace is made switched off in init(), so it is turned on before the job is enqueued.
    trace->setOn(true);
    auto made = job({copyIn("a", "A", {"1.jpg"})});
    worker->enqueue(made);
    background.runAll();
    std::vector<std::string> keys;
    // Without a brain no moment may speak of wording the days or of the guard, since neither step
    // takes place. The last moment is then the count of files looked at.
    for (const auto& moment : trace->moments()) {
      QVERIFY(moment.text.find("each day's pictures") == std::string::npos);
      QVERIFY(moment.text.find("guard") == std::string::npos);
    }
    QCOMPARE(trace->moments().back().text,
             std::string("Looked inside 1 files; 0 already had notes."));
    const auto summaries = LibraryNotes::readSummaries(folders->path("a"));
    QCOMPARE(summaries.size(), 1u);
    QCOMPARE(summaries.begin()->second.by, std::string("rules"));
  }

  void withABrainTheGuardLineEndsTheWords() {
    trace->setOn(true);
    auto brain = std::make_shared<ScriptedBrain>();  // every day's words fail
    LogCatcher log;
    auto made = job({copyIn("a", "A", {"1.jpg"})}, brain);
    worker->enqueue(made);
    background.runAll();
    QCOMPARE(made->state().result.byAgent, 0);
    QCOMPARE(trace->moments().back().text,
             std::string("The guard kept none of the model's sentences, so the rules wrote "
                         "them."));
    QCOMPARE(trace->moments().back().worker, DemoWorker::code);
    bool logged = false;
    // A failed wording must leave a log line that names the day, while the job itself goes on with
    // the rules' words.
    for (const auto& line : log.lines) {
      if (line.starts_with("library notes (2024-05-03): ")) logged = true;
      QVERIFY2(line.find("Vessik") == std::string::npos, line.c_str());  // the log's prefix only
    }
    QVERIFY(logged);
  }

  // The app's own queue tells the app's trace, the one the windows show, what it does.
  void theSharedQueueTellsTheAppsTrace() {
    DemoTrace& shown = DemoTrace::shared();
    // Both the trace and the queue are shared by the whole process, so the trace is switched off
    // again at the end and later tests don't add to it.
    shown.setOn(true);
    auto made = job({copyIn("shared", "A", {"1.jpg"})});
    NotesWorker::shared().enqueue(made);
    // This queue isn't driven by the test's manual background, so the test has to wait. Failed
    // counts as an end too, so a failing job reaches the checks below instead of using up the
    // wait.
    QVERIFY(waitUntil(
        [&] { return made->state().kind == Kind::done || made->state().kind == Kind::failed; }));
    std::vector<std::string> texts;
    for (const auto& moment : shown.moments()) texts.push_back(moment.text);
    QVERIFY(std::find(texts.begin(), texts.end(),
                      "Code looks inside each photo and clip on this computer: what's in it, words "
                      "in it, faces.") != texts.end());
    QCOMPARE(texts.back(), std::string("Looked inside 1 files; 0 already had notes."));
    shown.setOn(false);
  }

  // The three cases place the limit: 20 seconds is too short, 21 is long enough, and an active
  // window silences even a long job.
  void notificationOnlyForLongJobsInTheBackground() {
    const struct {
      double seconds;
      bool active;
      bool notified;
    } cases[] = {{20, false, false}, {21, true, false}, {21, false, true}};
    for (const auto& c : cases) {
      desktop->notes.clear();
      desktop->active = c.active;
      // Each of the two copies moves the clock by half, so the case of 21 seconds advances it 10.5
      // twice.
      describer->during = [&] { clock->advance(c.seconds / 2); };  // once per copy
      worker->enqueue(
          job({copyIn("a", "A", {"1.jpg", "2.jpg"}), copyIn("b", "B", {"1.jpg", "2.jpg"})}));
      background.runAll();
      QCOMPARE(desktop->notes.size(), c.notified ? 1u : 0u);
    }
    // The list is cleared at the start of each case, so what is left belongs to the last one. Its
    // text counts 2 files, not 4: the second copy holds the same pictures.
    QCOMPARE(desktop->notes[0].first, std::string("Library notes are ready"));
    QCOMPARE(desktop->notes[0].second, std::string("Saved on A and B: 2 files in 1 day."));
  }

  void aFirstCopyLeftAsAnEmptyMountPointIsNotPluggedIn() {
    // Both copies' folders exist under the removable root, but only "B" is a mounted drive.
    makeWorker({"B"});
    // The "mnt/" prefix puts the folder under the removable root. copyIn() really creates it, so
    // only the mount table tells this empty mount point from a plugged-in drive.
    auto unplugged = copyIn("mnt/A", "Photos A", {"1.jpg"});
    auto plugged = copyIn("mnt/B", "Photos B", {"1.jpg"});
    auto first = job({unplugged, plugged});
    worker->enqueue(first);
    background.runAll();
    QCOMPARE(first->state(),
             NotesState::failed("Photos A isn't plugged in. Plug it back in and run the notes "
                                "again; what's done is saved."));
    // Nothing is described or written on either drive: an absent first copy ends the job before
    // the second is tried.
    QVERIFY(!std::filesystem::exists(unplugged.root / "Vessik Notes"));
    QVERIFY(!std::filesystem::exists(plugged.root / "Vessik Notes"));
    QVERIFY(describer->requests.empty());

    // A later copy in the same state is skipped.
    auto second = job({plugged, unplugged});
    worker->enqueue(second);
    background.runAll();
    QCOMPARE(second->state().kind, Kind::done);
    QCOMPARE(second->state().result.drives, std::vector<std::string>{"Photos B"});
    QVERIFY(!std::filesystem::exists(unplugged.root / "Vessik Notes"));
  }

  void aMissingFirstCopyFailsAndAMissingSecondIsSkipped() {
    // Built by hand, because copyIn() would create the folder that has to be missing.
    NotesCopy gone{"Gone", folders->path("gone"), {"1.jpg"}, {}};
    auto first = job({gone});
    worker->enqueue(first);
    background.runAll();
    QCOMPARE(first->state().message,
             std::string("Gone isn't plugged in. Plug it back in and run the notes again; "
                         "what's done is saved."));
    auto second = job({copyIn("a", "A", {"1.jpg"}), gone});
    worker->enqueue(second);
    background.runAll();
    QCOMPARE(second->state().result.drives, std::vector<std::string>{"A"});
  }

  void anUnwritableNotesFolderFailsTheFirstCopyOnly() {
    auto blocked = copyIn("a", "A", {"1.jpg"});
    touch(blocked.root / "Vessik Notes");  // a file where the notes folder must go
    auto first = job({blocked});
    worker->enqueue(first);
    background.runAll();
    QCOMPARE(first->state().kind, Kind::failed);
    const std::string& message = first->state().message;
    // The middle of the message, the reason for the failure, isn't fixed here; only the text
    // around it is.
    QVERIFY2(message.starts_with("I couldn't write the notes on A: "), message.c_str());
    QVERIFY2(message.ends_with(". What's done is saved."), message.c_str());

    // As a later copy, the blocked drive is left out of the result and the job still ends as done.
    auto second = job({copyIn("b", "B", {"1.jpg"}), blocked});
    worker->enqueue(second);
    background.runAll();
    QCOMPARE(second->state().kind, Kind::done);
    QCOMPARE(second->state().result.drives, std::vector<std::string>{"B"});
  }

  void sameStateTwiceNotifiesOnce() {
    // The job is never enqueued, so it needs no copies: the states are set directly. Only a state
    // that differs from the current one may emit the signal, so windows don't lay themselves out
    // again for nothing.
    auto made = job({});
    QSignalSpy changed(made.get(), &NotesJob::stateChanged);
    made->setState(NotesState::working(1, 2, NotesState::Phase::looking));
    made->setState(NotesState::working(1, 2, NotesState::Phase::looking));
    QCOMPARE(changed.count(), 1);
  }
};

VESSIK_APP_TEST_MAIN(NotesWorkerTest)
#include "notes_worker_test.moc"
