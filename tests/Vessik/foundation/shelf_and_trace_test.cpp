// The card shelf's results and counts, and the code-and-agent trace.

#include <QSignalSpy>

#include "Vessik/foundation/card_shelf.hpp"
#include "Vessik/foundation/demo_trace.hpp"
#include "Vessik/foundation/store_folder.hpp"
#include "app_test.hpp"

using namespace vessik;
using namespace vessik::app;

namespace {

// Drives the card shelf and the code-and-agent trace directly, with no engine or real card: each
// test builds its own object, makes a few calls and compares the state and signals that come out.
// Where a time stamp matters a ManualClock is passed in, so the stamp can be compared exactly with
// clock.now(). The trace's on/off choice is kept in vessikDefaults(), which outlives any one
// object, so tests share that state unless it is cleared between them. The last test exercises the
// ManualClock itself.
RunSummary summary(RunVerdict verdict, std::vector<int> verified) {
  RunSummary s;
  s.verdict = std::move(verdict);
  s.verifiedCopies = std::move(verified);
  return s;
}

// Fills in only the url, because the shelf files its counts and results under the mount path.
MountedVolume volume(const std::string& path) {
  MountedVolume v;
  v.url = path;
  return v;
}

}  // namespace

class ShelfAndTraceTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  // Qt Test calls this before each test function. A demoTrace value left by an earlier test could
  // otherwise make a DemoTrace(true) start switched on.
  void init() { vessikDefaults()->clear(); }

  void shelfRecordsResults() {
    ManualClock clock;
    CardShelf shelf(clock);
    shelf.setNewCount(12, "/media/u/A");
    // Recording a finished card also sets its count of new files to zero, here from 12 to 0. The
    // two verified copy numbers {1, 2} become copies == 2.
    shelf.record("/media/u/A", summary(RunVerdict::clearCard(2), {1, 2}));
    QCOMPARE(shelf.done().at("/media/u/A").copies, 2);
    QVERIFY(shelf.done().at("/media/u/A").at == clock.now());
    QCOMPARE(shelf.newCounts().at("/media/u/A"), 0);

    shelf.setNewCount(5, "/media/u/B");
    shelf.record("/media/u/B", summary(RunVerdict::partial(1, 2), {1}));
    QVERIFY(shelf.done().at("/media/u/B").verdict == RunVerdict::partial(1, 2));

    // Not safe drops the result and keeps the count.
    shelf.setNewCount(7, "/media/u/A");
    // Card A still has the result recorded at the top, so its absence afterwards proves a removal.
    shelf.record("/media/u/A", summary(RunVerdict::notSafe(NotSafeReason::cardChanged()), {}));
    QVERIFY(!shelf.done().count("/media/u/A"));
    QCOMPARE(shelf.newCounts().at("/media/u/A"), 7);

    // No count means the entry is erased, not stored as 0; the result recorded for B is untouched.
    shelf.setNewCount(std::nullopt, "/media/u/B");
    QVERIFY(!shelf.newCounts().count("/media/u/B"));
    QVERIFY(shelf.done().count("/media/u/B"));
  }

  void pruneForgetsUnpluggedCardsAndIsSilentOtherwise() {
    CardShelf shelf;
    shelf.setNewCount(1, "/media/u/A");
    shelf.record("/media/u/B", summary(RunVerdict::clearCard(1), {1}));
    // The spies are attached after the setup, so the signals caused by filling the shelf are not
    // counted.
    QSignalSpy done(&shelf, &CardShelf::doneChanged);
    QSignalSpy counts(&shelf, &CardShelf::newCountsChanged);

    // Both cards are still mounted, and "/" is a volume the shelf holds nothing for, so neither
    // signal may fire.
    shelf.prune({volume("/media/u/A"), volume("/media/u/B"), volume("/")});
    QCOMPARE(done.count() + counts.count(), 0);

    // B is gone. It had a result and the zero count that record left, so each signal fires once,
    // and only A's count remains.
    shelf.prune({volume("/media/u/A")});
    QCOMPARE(done.count(), 1);
    QCOMPARE(counts.count(), 1);
    QVERIFY(shelf.done().empty());
    QCOMPARE(shelf.newCounts().size(), std::size_t(1));
  }

  void traceKeepsTheNewest40() {
    DemoTrace trace(false);
    trace.setOn(true);
    // Steps "0" to "40" are 41 moments; the oldest, "0", falls out, leaving "1" at the front and
    // "40" at the back.
    for (int i = 0; i < 41; ++i) trace.step(DemoWorker::code, std::to_string(i));
    QCOMPARE(trace.moments().size(), std::size_t(40));
    QCOMPARE(trace.moments().front().text, std::string("1"));
    QCOMPARE(trace.moments().back().text, std::string("40"));
  }

  void beginSettleAndFinish() {
    ManualClock clock;
    DemoTrace trace(false, clock);
    trace.setOn(true);
    trace.begin("plan", DemoWorker::code, "Planning");
    // Beginning a key that is already live settles the earlier moment and adds a new one. Both
    // stay in the list, so they need different ids.
    trace.begin("plan", DemoWorker::code, "Planning again");
    QCOMPARE(trace.moments().size(), std::size_t(2));
    QVERIFY(!trace.moments()[0].live);
    QVERIFY(trace.moments()[1].live);
    QCOMPARE(trace.moments()[1].key, std::optional<std::string>("plan"));
    QVERIFY(trace.moments()[0].id != trace.moments()[1].id);

    trace.finish("plan", std::nullopt, std::nullopt);  // only settles
    QCOMPARE(trace.moments().size(), std::size_t(2));
    QVERIFY(!trace.moments()[1].live);

    trace.finish("carry", DemoWorker::agent, std::string("Done"));  // nothing live: one closing
    QCOMPARE(trace.moments().size(), std::size_t(3));
    QVERIFY(!trace.moments()[2].live && !trace.moments()[2].key);
    QVERIFY(trace.moments()[2].at == clock.now());
  }

  void offCollectsNothingAndTurningOffSaves() {
    {
      DemoTrace trace(true);
      QVERIFY(!trace.isOn());
      trace.begin("k", DemoWorker::code, "a");
      trace.step(DemoWorker::code, "b");
      trace.finish("k", DemoWorker::code, std::string("c"));
      QVERIFY(trace.moments().empty());

      trace.setOn(true);
      trace.step(DemoWorker::agent, "x");
      // Attached after the first setOn(true), so it counts only the repeated call, which changes
      // nothing and must stay silent.
      QSignalSpy on(&trace, &DemoTrace::isOnChanged);
      trace.setOn(true);
      QCOMPARE(on.count(), 0);
      trace.setOn(false);
      QVERIFY(trace.moments().empty());
      QCOMPARE(vessikDefaults()->value("demoTrace").toBool(), false);
      // toBool() is false for a missing key too, so this check is what proves that the choice was
      // written.
      QVERIFY(vessikDefaults()->contains("demoTrace"));
    }
    // New objects stand for later launches: the first reads back the saved false, the second the
    // true saved in between.
    DemoTrace restarted(true);
    QVERIFY(!restarted.isOn());
    restarted.setOn(true);
    DemoTrace again(true);
    QVERIFY(again.isOn());
  }

  void guardMomentAndBrainName() {
    // With two rejected words, only the first is quoted in the sentence.
    auto rejected = DemoTrace::guardMoment(WordsSource::rules, {"a", "b"});
    QCOMPARE(rejected.first, DemoWorker::code);
    QCOMPARE(rejected.second,
             std::string("Guard threw the model's words out: a. Rules speak instead."));
    QCOMPARE(DemoTrace::guardMoment(WordsSource::rules, {}).second,
             std::string("Rules answered: code keeps this one exact."));
    // When the model's words were used, the moment belongs to the agent even though the list of
    // rejected words is not empty.
    QCOMPARE(DemoTrace::guardMoment(WordsSource::model, {"a"}).first, DemoWorker::agent);
    QCOMPARE(DemoTrace::brainName(true, BrainChoice::apple),
             std::optional<std::string>("Apple's on-device model"));
    QCOMPARE(DemoTrace::brainName(true, BrainChoice::ollama), std::optional<std::string>("Ollama"));
    QCOMPARE(DemoTrace::brainName(false, BrainChoice::rules), std::optional<std::string>());
  }

  void manualClockRunsDueActionsInOrder() {
    ManualClock clock;
    std::vector<int> fired;
    clock.schedule(3.0, [&] { fired.push_back(3); });
    auto cancelled = clock.schedule(1.0, [&] { fired.push_back(1); });
    clock.schedule(2.0, [&] {
      fired.push_back(2);
      // Scheduled while the action due at 2.0 runs, so it is due at 2.5 and fires within the same
      // advance to 2.9. Counting from 2.9 instead would make it due at 3.4 and it would be missed.
      clock.schedule(0.5, [&] { fired.push_back(25); });
    });
    clock.cancel(cancelled);
    clock.advance(2.9);
    QCOMPARE(fired, (std::vector<int>{2, 25}));
    // Reaches exactly 3.0: an action is due at its time, not only after it.
    clock.advance(0.1);
    QCOMPARE(fired, (std::vector<int>{2, 25, 3}));
    QCOMPARE(clock.pending(), std::size_t(0));
  }
};

VESSIK_APP_TEST_MAIN(ShelfAndTraceTest)
#include "shelf_and_trace_test.moc"
